-- 行情表: one table per market of the login and the self-select list, built
-- by "TrendWindow.new". Tabs at the top reach every table; a row repaints
-- within a frame of its commodity's quote.

local K = PageKit
local TAB_H = 26
local ROW = 22
-- The page hears of quotes from the market model ("onQuotes") and paints
-- changed rows at most once a frame, so a quote waits at most a frame for
-- the screen; with no quote arriving the page does nothing at all.
local FRAME_MS = 33

-- 一个市场的行情表 ------------------------------------------------------

-- What a row shows of a commodity: the quote fields once it has a quote.
local function rowQuote(merp)
    local q = {code = merp:__code() or "", name = merp:__name() or "", decimals = K.decimals(merp)}
    local d = merp:__detail()
    -- All quote words stay 0 until the first quote arrives.
    if d and d[3] ~= 0 then
        q.last, q.open, q.high, q.low, q.prev, q.volume = d[3], d[5], d[6], d[7], d[8], d[9]
        q.time = merp:__updatetime()
    end
    return q
end

local function priceCell(field)
    return function(q) return K.number(q[field], q.decimals), K.colourOf(q[field], q.prev) end
end

local function changeCell(q)
    if not q.last or not q.prev then return "--", K.LEVEL end
    return K.number(q.last - q.prev, q.decimals), K.colourOf(q.last, q.prev)
end

local function ratioCell(q)
    if not q.last or not q.prev or q.prev == 0 then return "--", K.LEVEL end
    return string.format("%.2f%%", (q.last - q.prev) / q.prev * 100), K.colourOf(q.last, q.prev)
end

local function timeCell(q)
    if not q.time then return "--", K.DIM end
    return os.date("%H:%M:%S", math.floor(q.time / 1000)), qt.lightGray
end

TrendMarket = {}
TrendMarket.__index = TrendMarket

function TrendMarket.new(funcs, id, marketname)
    local market = setmetatable({}, TrendMarket)
    market:initColumns(funcs, id, marketname)
    market.id = id
    return market
end

-- The built-in script wraps this one and hands on the functions and name.
function TrendMarket:initColumns(funcs, marketname)
    self.funcs = funcs
    self.marketname = marketname
    self.columns = {
        {name = "代码", width = 80, align = K.LEFT, cell = function(q) return q.code, K.TEXT end},
        {name = "名称", width = 90, align = K.LEFT, cell = function(q) return q.name, K.TEXT end},
        {name = "最新", width = 100, align = K.RIGHT, cell = priceCell("last")},
        {name = "涨跌", width = 90, align = K.RIGHT, cell = changeCell},
        {name = "涨幅%", width = 90, align = K.RIGHT, cell = ratioCell},
        {name = "开盘", width = 100, align = K.RIGHT, cell = priceCell("open")},
        {name = "最高", width = 100, align = K.RIGHT, cell = priceCell("high")},
        {name = "最低", width = 100, align = K.RIGHT, cell = priceCell("low")},
        {name = "昨收", width = 100, align = K.RIGHT,
         cell = function(q) return K.number(q.prev, q.decimals), K.LEVEL end},
        {name = "成交量", width = 110, align = K.RIGHT,
         cell = function(q) return q.volume and string.format("%d", q.volume) or "--", qt.yellow end},
        {name = "时间", width = 100, align = K.RIGHT, cell = timeCell},
    }
end

function TrendMarket:merps()
    return self.funcs()
end

-- 行情行的右键菜单 (a quote row's menu) ---------------------------------
TrendGraphLine = {}
TrendGraphLine.__index = TrendGraphLine

function TrendGraphLine.new(merp)
    return setmetatable({lw = {merp = merp}}, TrendGraphLine)
end

function TrendGraphLine:genContextMenu(pos, menu)
    -- Trade entries only where a trading plug-in takes them.
    if LuaControl.__istradeenable() then menu:addaction("交易", 5, qt.white) end
    menu:addaction("分时图", 1, qt.white)
    menu:addaction("K线图", 2, qt.white)
    if self.lw.merp:__isselfselect() then
        menu:addaction("删除自选", 4, qt.white)
    else
        menu:addaction("加入自选", 3, qt.white)
    end
end

function TrendGraphLine:proContextMenu(r)
    local merp = self.lw.merp
    if r == 1 then
        LuaControl.__onemerp(merp:__market(), merp:__code(), kelvo.fs)
    elseif r == 2 then
        LuaControl.__onemerp(merp:__market(), merp:__code(), kelvo.day)
    elseif r == 3 or r == 4 then
        merp:__setselfselect(r == 3)
    elseif r == 5 then
        merp:__starttrade()
    end
    return r
end

-- 行情页 ---------------------------------------------------------------
-- A chart area as the page's widget: unlike a plain widget it takes the
-- keyboard focus on a click, so the arrow keys and Enter reach the table.
local TrendPage = K.subclass(_G["gw.meta"])

TrendWindow = {}

function TrendWindow.new()
    local self = TrendPage.new(setmetatable({}, TrendPage))
    self.tables = {}
    self.page = 1
    self.top = 1
    self.shown = {}
    self.tabs = {}
    self.paintedAt = 0
    self:__watchquotes(true)
    return self
end

-- Only a shown page looks for changes; showing it paints every row and
-- focuses the commodity it shows.
function TrendPage:onShow()
    self.paintAsked = false
    self:__watchquotes(true)
    self:focusInView()
end

function TrendPage:onHide()
    self:__watchquotes(false)
end

local function sortedMarkets()
    local ids = {}
    if type(datapool) ~= "table" then return ids end
    for id, market in pairs(datapool) do
        if type(id) == "number" and type(market) == "table" then ids[#ids + 1] = id end
    end
    table.sort(ids)
    return ids
end

local function selfSelectList()
    local list = {}
    for _, id in ipairs(sortedMarkets()) do
        for _, merp in ipairs(datapool[id].merps or {}) do
            if merp:__isselfselect() then list[#list + 1] = merp end
        end
    end
    return list
end

function TrendPage:setMarketsInfo()
    self.tables = {}
    for _, id in ipairs(sortedMarkets()) do
        local market = datapool[id]
        local name = market.__name and market:__name() or tostring(id)
        self.tables[#self.tables + 1] = TrendMarket.new(function() return market.merps or {} end, id, name)
    end
    self.tables[#self.tables + 1] = TrendMarket.new(selfSelectList, 0, "自选")
    if self.page > #self.tables then self.page = 1 end
    self:resetRows()
end

function TrendPage:isSelfSelectPage()
    return self.page == #self.tables and #self.tables > 0
end

function TrendPage:refreshSelfSelect()
    if self:isSelfSelectPage() then
        local count = #self:table():merps()
        if self.focus and self.focus > count then self.focus = count > 0 and count or nil end
        self:focusInView()
    end
    self:__needupdate(0)
end

function TrendPage:currentPage()
    return self.page
end

-- Pages count from 1; a negative page is the self-select list (the main
-- window's "自选" button asks for -1).
function TrendPage:setCurrentPage(n)
    if n < 0 then n = #self.tables end
    if n >= 1 and n <= #self.tables then
        self.page = n
        self:resetRows()
    end
end

function TrendPage:resetRows()
    self.focus = nil
    self.top = 1
    self.pressRow = nil
    self:focusInView()
    self:__needupdate(0)
end

-- While the page is in view, the focused commodity is the one it shows:
-- the highlighted row, else the tab's first; F5, the title bar's K线 and a
-- first 多品种同列 go on with it.
function TrendPage:focusInView()
    if not self:__isvisible() then return end
    local merps = self:table() and self:table():merps() or {}
    local merp = merps[self.focus or 1]
    if merp then LuaControl.__selectmerp(merp) end
end

function TrendPage:table()
    return self.tables[self.page]
end

function TrendPage:rowsShown()
    local size = self:__size()
    return math.max(1, math.floor((size[2] - TAB_H - ROW) / ROW))
end

-- After quotes arrived: compares what each shown row was painted from
-- with its commodity now; one repaint covers every row that changed since
-- the last paint, a frame after it at the earliest.
function TrendPage:onQuotes()
    -- A paint asked for already shows every change up to its start.
    if self.paintAsked then return end
    local market = self:table()
    if not market then return end
    local merps = market:merps()
    local shown = self.shown
    local last = math.min(#merps, self.top + self:rowsShown() - 1)
    local changed = shown.count ~= last - self.top + 1 or shown.top ~= self.top
    for i = self.top, last do
        if changed then break end
        local merp = merps[i]
        local row = shown[i]
        changed = not row or row.merp ~= merp or row.time ~= merp:__updatetime() or row.last ~= merp:__lastprice()
    end
    if not changed then return end
    local since = LuaControl.__msecs() - self.paintedAt
    -- The millisecond clock wraps at 32 bits: a negative gap is a long one.
    -- A delayed request waits for the frame's end; two milliseconds more
    -- cover the clock's rounding and a timer firing up to 5% early.
    if since >= 0 and since <= FRAME_MS then
        self:__needupdate(FRAME_MS - since + 2)
    else
        self:__needupdate(0)
    end
    self.paintAsked = true
end

function TrendPage:paintTabs(painter)
    self.tabs = {}
    local x = 4
    for n, market in ipairs(self.tables) do
        local name = market.marketname or ""
        local w = painter:__strwidth(name) + 28
        if n == self.page then
            K.fill(painter, x, 3, w, TAB_H - 3, Color.new({52, 52, 76}))
            K.text(painter, x, 3, w, TAB_H - 3, name, K.CENTER, K.TITLE)
        else
            K.text(painter, x, 3, w, TAB_H - 3, name, K.CENTER, K.DIM)
        end
        self.tabs[n] = {x, x + w}
        x = x + w + 2
    end
end

function TrendPage:onPaint(painter)
    self.paintedAt = LuaControl.__msecs()
    self.paintAsked = false
    local size = self:__size()
    local width, height = size[1], size[2]
    K.fill(painter, 0, 0, width, height, K.BACK)
    self:paintTabs(painter)
    local market = self:table()
    self.shown = {count = 0, top = self.top}
    if not market then return end
    local x = 0
    for _, column in ipairs(market.columns) do
        K.text(painter, x + 6, TAB_H, column.width - 12, ROW, column.name, column.align, K.DIM)
        x = x + column.width
    end
    local merps = market:merps()
    if #merps == 0 and self:isSelfSelectPage() then
        K.text(painter, 6, TAB_H + ROW, width - 12, ROW,
            "自选列表为空：在行情表的一行上点右键，选择加入自选。", K.LEFT, K.DIM)
        return
    end
    local last = math.min(#merps, self.top + self:rowsShown() - 1)
    for i = self.top, last do
        local merp = merps[i]
        local y = TAB_H + ROW + (i - self.top) * ROW
        if self.focus == i then K.fill(painter, 0, y, width, ROW, K.FOCUS) end
        self.shown[i] = {merp = merp, time = merp:__updatetime(), last = merp:__lastprice()}
        local q = rowQuote(merp)
        x = 0
        for _, column in ipairs(market.columns) do
            local text, colour = column.cell(q)
            K.text(painter, x + 6, y, column.width - 12, ROW, text, column.align, colour)
            x = x + column.width
        end
    end
    self.shown.count = last - self.top + 1
end

function TrendPage:tabAt(x, y)
    if y >= TAB_H then return nil end
    for n, span in pairs(self.tabs) do
        if x >= span[1] and x < span[2] then return n end
    end
end

-- The row index under a y position, with its commodity.
function TrendPage:rowAt(y)
    local market = self:table()
    if not market or y < TAB_H + ROW then return nil end
    local i = self.top + math.floor((y - TAB_H - ROW) / ROW)
    local merp = market:merps()[i]
    if merp then return i, merp end
end

function TrendPage:focusRow(i)
    local merps = self:table() and self:table():merps() or {}
    if #merps == 0 then return end
    i = math.max(1, math.min(#merps, i))
    self.focus = i
    local shown = self:rowsShown()
    if i < self.top then self.top = i end
    if i > self.top + shown - 1 then self.top = i - shown + 1 end
    LuaControl.__selectmerp(merps[i])
    self:__needupdate(0)
end

function TrendPage:openChart(merp, period)
    LuaControl.__onemerp(merp:__market(), merp:__code(), period)
end

function TrendPage:onMousePress(pos, left)
    local tab = self:tabAt(pos[1], pos[2])
    if tab then
        self:setCurrentPage(tab)
        return
    end
    local i = self:rowAt(pos[2])
    self.pressRow = i
    if i then self:focusRow(i) end
end

-- The second press of a double click arrives without a position: the row
-- is the one its first press hit.
function TrendPage:onMouseButtonDblClick()
    local merps = self:table() and self:table():merps() or {}
    local merp = self.pressRow and merps[self.pressRow]
    if merp then self:openChart(merp, kelvo.fs) end
end

function TrendPage:onContextMenu(pos)
    local i, merp = self:rowAt(pos[2])
    if not merp then return end
    self:focusRow(i)
    local line = TrendGraphLine.new(merp)
    local menu = K.Menu.new()
    line:genContextMenu(pos, menu)
    local r = self:__contextmenu(menu)
    if r then line:proContextMenu(r) end
end

function TrendPage:onWheel(delta)
    local merps = self:table() and self:table():merps() or {}
    local steps = delta > 0 and -3 or 3
    self.top = math.max(1, math.min(math.max(1, #merps - self:rowsShown() + 1), self.top + steps))
    self:__needupdate(0)
end

function TrendPage:onKeyPress(key)
    local merps = self:table() and self:table():merps() or {}
    local focus = self.focus
    local page = self:rowsShown()
    if key == K.KEY.down then
        self:focusRow(focus and focus + 1 or 1)
    elseif key == K.KEY.up then
        self:focusRow(focus and focus - 1 or 1)
    elseif key == K.KEY.pageDown then
        self:focusRow((focus or 0) + page)
    elseif key == K.KEY.pageUp then
        self:focusRow((focus or 1) - page)
    elseif key == K.KEY.home then
        self:focusRow(1)
    elseif key == K.KEY["end"] then
        self:focusRow(#merps)
    elseif key == K.KEY.left then
        self:setCurrentPage(self.page > 1 and self.page - 1 or #self.tables)
    elseif key == K.KEY.right then
        self:setCurrentPage(self.page < #self.tables and self.page + 1 or 1)
    elseif (key == K.KEY.enter or key == K.KEY["return"]) and focus and merps[focus] then
        self:openChart(merps[focus], kelvo.fs)
    end
end
