-- 演示页面: the quote table and the chart page that the program builds from
-- "TrendWindow.new" and "MainWindow.new".

local ROW = 22
local WHITE, GRAY, RED, GREEN, YELLOW = qt.white, qt.gray, qt.red, qt.green, qt.yellow
local BACK = Color.new({16, 16, 16})

local function priceText(value)
    if type(value) ~= "number" then return "--" end
    return string.format("%.2f", value)
end

local function subclass(meta)
    local c = setmetatable({}, {__index = meta})
    c.__index = c
    return c
end

-- 一个市场的行情表 ------------------------------------------------------
TrendMarket = {}
TrendMarket.__index = TrendMarket

function TrendMarket.new(funcs, id, marketname)
    local market = setmetatable({}, TrendMarket)
    market:initColumns(funcs, id, marketname)
    return market
end

-- The built-in script wraps this one and hands on the functions and name.
function TrendMarket:initColumns(funcs, marketname)
    self.funcs = funcs
    self.marketname = marketname
    self.columns = {
        {name = "代码", value = function(m) return m:__code() end},
        {name = "名称", value = function(m) return m:__name() end},
        {name = "现价", value = function(m) return priceText(m:__lastprice()) end},
        {name = "昨收", value = function(m) return priceText(m:__closeprice()) end},
        {name = "更新", value = function(m) return tostring(m:__updatetime() or "--") end},
    }
end

function TrendMarket:merps()
    return self.funcs()
end

-- 分时线的右键菜单 (a quote row's menu)
TrendGraphLine = {}
TrendGraphLine.__index = TrendGraphLine

function TrendGraphLine.new(merp)
    return setmetatable({lw = {merp = merp}}, TrendGraphLine)
end

function TrendGraphLine:genContextMenu(pos, menu)
    menu:addaction("分时图", 1, qt.white)
    menu:addaction("K线图", 2, qt.white)
end

function TrendGraphLine:proContextMenu(r)
    local merp = self.lw.merp
    if r == 1 then
        LuaControl.__onemerp(merp:__market(), merp:__code(), kelvo.fs)
    elseif r == 2 then
        LuaControl.__onemerp(merp:__market(), merp:__code(), kelvo.day)
    end
    return r
end

-- A menu under construction, as "__contextmenu" reads it.
local Menu = {}
Menu.__index = Menu
local function newMenu() return setmetatable({0, "", {}}, Menu) end
function Menu:addaction(text, id, color) table.insert(self[3], {1, text, id, Color.new(color)}) end

-- 行情页 ---------------------------------------------------------------
local TrendPage = subclass(_G["widget.meta"])

TrendWindow = {}

function TrendWindow.new()
    local self = TrendPage.new(setmetatable({}, TrendPage))
    self.tables = {}
    self.page = 1
    self.shown = {}
    self:__starttimer(500, true)
    return self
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

function TrendPage:setMarketsInfo()
    self.tables = {}
    for _, id in ipairs(sortedMarkets()) do
        local market = datapool[id]
        local name = market.__name and market:__name() or tostring(id)
        self.tables[#self.tables + 1] = TrendMarket.new(function() return market.merps or {} end, id, name)
    end
    self.tables[#self.tables + 1] = TrendMarket.new(function()
        local list = {}
        for _, id in ipairs(sortedMarkets()) do
            for _, merp in ipairs(datapool[id].merps or {}) do
                if merp:__isselfselect() then list[#list + 1] = merp end
            end
        end
        return list
    end, 0, "自选")
    if self.page > #self.tables then self.page = 1 end
    self:__needupdate(0)
end

function TrendPage:refreshSelfSelect()
    self:__needupdate(0)
end

function TrendPage:currentPage()
    return self.page
end

function TrendPage:setCurrentPage(n)
    if n >= 1 and n <= #self.tables then
        self.page = n
        self:__needupdate(0)
    end
end

function TrendPage:table()
    return self.tables[self.page]
end

-- Repaints only when a shown commodity's update time moved.
function TrendPage:onTimer()
    local market = self:table()
    if not market then return end
    for i, merp in ipairs(market:merps()) do
        local t = merp:__updatetime()
        if self.shown[i] ~= t then
            self:__needupdate(0)
            return
        end
    end
end

function TrendPage:onPaint(painter)
    local size = self:__size()
    painter:__fillrect(Rect.new({0, 0, size[1], size[2]}), BACK)
    local market = self:table()
    if not market then return end
    local width = 110
    painter:__setpen(YELLOW)
    painter:__drawtext(4, ROW - 6, market.marketname or "")
    painter:__setpen(GRAY)
    for c, column in ipairs(market.columns) do
        painter:__drawtext(4 + (c - 1) * width, 2 * ROW - 6, column.name)
    end
    self.shown = {}
    painter:__setpen(WHITE)
    for i, merp in ipairs(market:merps()) do
        self.shown[i] = merp:__updatetime()
        local y = (i + 2) * ROW - 6
        if self.focus == i then
            painter:__fillrect(Rect.new({0, y - ROW + 6, size[1], ROW}), Color.new({40, 40, 80}))
        end
        for c, column in ipairs(market.columns) do
            if column.value then painter:__drawtext(4 + (c - 1) * width, y, column.value(merp)) end
        end
    end
end

function TrendPage:rowAt(pos)
    local market = self:table()
    if not market then return nil end
    local i = math.floor(pos[2] / ROW) - 1
    local merp = market:merps()[i]
    return merp and i, merp
end

function TrendPage:onMousePress(pos, left)
    local i, merp = self:rowAt(pos)
    if merp and left then
        self.focus = i
        LuaControl.__selectmerp(merp)
        self:__needupdate(0)
    end
end

function TrendPage:onMouseButtonDblClick(pos)
    local _, merp = self:rowAt(pos)
    if merp then LuaControl.__onemerp(merp:__market(), merp:__code(), kelvo.fs) end
end

function TrendPage:onContextMenu(pos)
    local _, merp = self:rowAt(pos)
    if not merp then return end
    local line = TrendGraphLine.new(merp)
    local menu = newMenu()
    line:genContextMenu(pos, menu)
    local r = self:__contextmenu(menu)
    if r then line:proContextMenu(r) end
end

-- 图表区 ----------------------------------------------------------------
GraphWidget = subclass(_G["gw.meta"])

function GraphWidget.create(parent, merp, period)
    local self = GraphWidget.new(setmetatable({}, GraphWidget), parent)
    self.info = {merp = merp}
    self.period = period or kelvo.day
    if merp then self:__setmerp(merp) end
    return self
end

function GraphWidget:setMerp(merp, period)
    self.info.merp = merp
    if period and period >= 0 and period <= kelvo.fs then self.period = period end
    if merp then self:__setmerp(merp) end
    self:__needupdate(0)
end

function GraphWidget:bars()
    local merp = self.info.merp
    local period = self.period == kelvo.fs and kelvo.m1 or self.period
    if not merp then return {} end
    if merp:__datastate(period) ~= 2 then
        merp:__trygetdata(period)
        return {}
    end
    -- The iterator stands on the newest bar; it walks back to the oldest.
    local list = {}
    local iterator = merp:__iterator(period)
    while iterator and iterator:__valid() do
        local d = iterator:__data()
        table.insert(list, 1, {0, d[3], d[4], d[2], d[5]})
        if not iterator:__previous() then break end
    end
    for i, b in ipairs(list) do
        b[1] = i > 1 and list[i - 1][4] or b[4]
    end
    return list
end

function GraphWidget:onPaint(painter)
    local size = self:__size()
    local w, h = size[1], size[2]
    painter:__fillrect(Rect.new({0, 0, w, h}), BACK)
    local merp = self.info.merp
    if not merp then return end
    painter:__setpen(YELLOW)
    painter:__drawtext(4, 14, merp:__name() .. (self.period == kelvo.fs and " 分时" or " K线"))
    local bars = self:bars()
    if #bars == 0 then return end
    local lo, hi, vmax = math.huge, -math.huge, 1
    for _, b in ipairs(bars) do
        lo = math.min(lo, b[3]); hi = math.max(hi, b[2]); vmax = math.max(vmax, b[5])
    end
    if hi <= lo then hi = lo + 1 end
    local top, priceH = 20, math.floor((h - 20) * 0.7)
    local volTop = top + priceH + 4
    local volH = h - volTop - 2
    local step = math.max(3, math.floor(w / #bars))
    local first = math.max(1, #bars - math.floor(w / step) + 1)
    local function y(v) return top + math.floor((hi - v) / (hi - lo) * priceH) end
    local sum, ma, prev = 0, {}, nil
    for i, b in ipairs(bars) do
        sum = sum + b[4]
        if i > 5 then sum = sum - bars[i - 5][4] end
        ma[i] = sum / math.min(i, 5)
    end
    for i = first, #bars do
        local b = bars[i]
        local x = (i - first) * step + math.floor(step / 2)
        local up = b[4] >= b[1]
        painter:__setpen(up and RED or GREEN)
        if self.period == kelvo.fs then
            if prev then painter:__drawline(prev[1], prev[2], x, y(b[4])) end
            prev = {x, y(b[4])}
        else
            painter:__drawline(x, y(b[2]), x, y(b[3]))
            local y1, y2 = y(math.max(b[1], b[4])), y(math.min(b[1], b[4]))
            painter:__fillrect(Rect.new({x - math.floor(step / 3), y1, math.max(1, 2 * math.floor(step / 3)), math.max(1, y2 - y1)}),
                Color.new(up and {220, 60, 60} or {60, 200, 60}))
            if i > first then
                painter:__setpen(YELLOW)
                painter:__drawline(x - step, y(ma[i - 1]), x, y(ma[i]))
            end
        end
        local vh = math.floor(b[5] / vmax * volH)
        painter:__fillrect(Rect.new({x - math.floor(step / 3), volTop + volH - vh, math.max(1, 2 * math.floor(step / 3)), vh}),
            Color.new(up and {220, 60, 60} or {60, 200, 60}))
    end
end

function GraphWidget:genContextMenu(pos, menu)
    menu:addaction("分时图", 1, qt.white)
    menu:addaction("K线图", 2, qt.white)
    menu:addaction("选择商品...", 3, qt.white)
end

function GraphWidget:processContextMenu(r)
    if r == 1 then self:setMerp(self.info.merp, kelvo.fs)
    elseif r == 2 then self:setMerp(self.info.merp, kelvo.day)
    elseif r == 3 then
        -- The commodity chosen in the chooser dialog takes this chart.
        local merp = LuaControl.__choosemerp()
        if merp then self:setMerp(merp, self.period) end
    end
    return r
end

function GraphWidget:onContextMenu(pos)
    local menu = newMenu()
    self:genContextMenu(pos, menu)
    local r = self:__contextmenu(menu)
    if r then self:processContextMenu(r) end
end

-- 图表页 ----------------------------------------------------------------
local ChartPage = subclass(_G["widget.meta"])

MainWindow = {}

local PERIOD_NAMES = {"1分", "5分", "15分", "30分", "60分", "4时", "日线", "周线", "月线"}

function MainWindow.new()
    local self = ChartPage.new(setmetatable({}, ChartPage))
    self.charts = {}
    self.period = kelvo.day
    self.buttons = {}
    for p = 0, 8 do
        local button = _G["btn.meta"].new(setmetatable({}, {__index = _G["btn.meta"]}), self)
        button:__settext(PERIOD_NAMES[p + 1])
        button:__setgeometry(Rect.new({p * 52, 0, 50, 22}))
        button.onClick = function() self:setPeriod(p) end
        self.buttons[#self.buttons + 1] = button
    end
    return self
end

function ChartPage:clearCharts()
    for _, chart in ipairs(self.charts) do chart:__close() end
    self.charts = {}
end

function ChartPage:grid(count)
    local size = self:__size()
    local side = math.floor(math.sqrt(count) + 0.5)
    local w, h = math.floor(size[1] / side), math.floor((size[2] - 24) / side)
    for i, chart in ipairs(self.charts) do
        local col, row = (i - 1) % side, math.floor((i - 1) / side)
        chart:__setgeometry(Rect.new({col * w, 24 + row * h, w, h}))
        chart:__show()
    end
end

local function findMerp(market, code)
    if not market or type(datapool) ~= "table" or not datapool[market] then return nil end
    for _, m in ipairs(datapool[market].merps or {}) do
        if m:__code() == code then return m end
    end
end

function ChartPage:setOneGraphInfo(period, market, code)
    if period and period >= 0 and period <= kelvo.fs then self.period = period end
    self:clearCharts()
    self.charts[1] = GraphWidget.create(self, findMerp(market, code), self.period)
    self:grid(1)
end

function ChartPage:setMoreMerpInfo(n, layout, merps)
    self:clearCharts()
    for i = 1, layout do
        self.charts[i] = GraphWidget.create(self, merps[i], self.period)
    end
    self:grid(layout)
end

function ChartPage:setMorePeriodInfo(market, code, period)
    if period and period >= 0 and period <= kelvo.fs then self.period = period end
    local merp = findMerp(market, code)
    self:clearCharts()
    for p = 0, 8 do self.charts[#self.charts + 1] = GraphWidget.create(self, merp, p) end
    self:grid(9)
end

function ChartPage:setPeriod(p)
    self.period = p
    for _, chart in ipairs(self.charts) do chart:setMerp(chart.info.merp, p) end
end

function ChartPage:changeKlineOrFenshi()
    local chart = self.charts[1]
    if not chart then return end
    if chart.period == kelvo.fs then
        chart:setMerp(chart.info.merp, self.period ~= kelvo.fs and self.period or kelvo.day)
    else
        chart:setMerp(chart.info.merp, kelvo.fs)
    end
end

function ChartPage:onKeyPress(key)
    if key == 0x01000034 then self:changeKlineOrFenshi() end -- F5
end

function ChartPage:onResize()
    if #self.charts > 0 then self:grid(#self.charts == 1 and 1 or (#self.charts > 9 and 16 or (#self.charts > 4 and 9 or 4))) end
end
