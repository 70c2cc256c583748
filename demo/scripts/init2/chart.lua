-- 图表页: the chart areas (GraphWidget) and the page that holds them
-- ("MainWindow.new"): a bar of period buttons over the charts' area.

local K = PageKit
-- The drawing tools: a pool of figures per commodity and period.
local A = _G["aagd.meta"]
-- The indicators' parameters: a blob per kind in the parameter store.
local ICS = _G["ics.meta"]

-- 指标参数 --------------------------------------------------------------
-- The seven kinds with the keys the page keeps their blobs under and the
-- page's defaults, in each kind's layout (colours and numbers in order).
-- The price kinds draw over the candles, the others in the lower pane.
local function rgb(r, g, b) return Color.new({r, g, b}) end
local MA_ROWS = {
    rgb(255, 255, 255), 5, 1, rgb(255, 200, 0), 10, 1, rgb(0, 170, 255), 20, 1,
    rgb(200, 120, 255), 30, 0, rgb(120, 200, 120), 60, 0,
}
local INDICATORS = {
    {name = "MA", kind = "kelvo.idcMa", text = "MA 移动平均线", key = 2001, defaults = MA_ROWS, price = true},
    {name = "BOLL", kind = "kelvo.idcBoll", text = "BOLL 布林线", key = 2002, price = true,
        defaults = {rgb(255, 255, 255), rgb(255, 200, 0), rgb(0, 170, 255), 20, 2}},
    {name = "HMA", kind = "kelvo.idcHMA", text = "HMA 高移动平均线", key = 2003, defaults = MA_ROWS, price = true},
    {name = "LMA", kind = "kelvo.idcLMA", text = "LMA 低移动平均线", key = 2004, defaults = MA_ROWS, price = true},
    {name = "DMA", kind = "kelvo.idcDMA", text = "DMA 平均线差", key = 2005,
        defaults = {rgb(255, 255, 255), rgb(255, 200, 0), 10, 50, 10}},
    {name = "ROC", kind = "kelvo.idcROC", text = "ROC 变动速率", key = 2006,
        defaults = {rgb(255, 255, 255), rgb(255, 200, 0), 12, 6}},
    {name = "MACD", kind = "kelvo.idcMACD", text = "MACD 指数平滑异同移动平均线", key = 2007,
        defaults = {rgb(255, 255, 255), rgb(255, 200, 0), 12, 26, 9}},
}
local INDICATOR_BY_NAME = {}
for _, indicator in ipairs(INDICATORS) do INDICATOR_BY_NAME[indicator.name] = indicator end
-- Context-menu ids of the kinds: 100 + their place above; the volume
-- back in the lower pane after them.
local INDICATOR_MENU = 100
local VOLUME_MENU = INDICATOR_MENU + #INDICATORS + 1

local function writeFields(key, fields)
    local stream = ICS.new(key, false)
    for _, field in ipairs(fields) do
        if type(field) == "number" then stream:__savenumber(field) else stream:__savecolor(field) end
    end
    stream:__release()
end

-- The fields of a blob in the layout of `defaults`, the defaults past its
-- end, and how many the blob held.
local function readFields(key, defaults)
    local fields, held = {}, 0
    local stream = ICS.new(key, true)
    for i, default in ipairs(defaults) do
        if stream:__atend() then
            fields[i] = default
        else
            fields[i] = type(default) == "number" and stream:__loadnumber() or stream:__loadcolor()
            held = i
        end
    end
    stream:__release()
    return fields, held
end

-- A period read from a blob: whole, 1 to 300 (NaN fails every comparison).
local function period(value)
    if not (value >= 1) then return 1 end
    return math.min(300, math.floor(value))
end

-- The parameters of a kind from its blob. The averages are the rows the
-- blob holds: {colour, period, shown}.
function INDICATOR_BY_NAME.MA.read(fields, held)
    local rows = {}
    for r = 1, math.floor(held / 3) do
        local at = (r - 1) * 3
        rows[r] = {colour = fields[at + 1], period = period(fields[at + 2]), shown = fields[at + 3] == 1}
    end
    return {rows = rows}
end
INDICATOR_BY_NAME.HMA.read = INDICATOR_BY_NAME.MA.read
INDICATOR_BY_NAME.LMA.read = INDICATOR_BY_NAME.MA.read

function INDICATOR_BY_NAME.BOLL.read(fields)
    local width = fields[5]
    if not (width >= 0) then width = 0 end
    return {colours = {fields[1], fields[2], fields[3]}, period = period(fields[4]), width = math.min(8, width)}
end

local function readTwoLines(fields)
    local periods = {}
    for i = 3, #fields do periods[#periods + 1] = period(fields[i]) end
    return {colours = {fields[1], fields[2]}, periods = periods}
end
INDICATOR_BY_NAME.DMA.read = readTwoLines
INDICATOR_BY_NAME.ROC.read = readTwoLines
INDICATOR_BY_NAME.MACD.read = readTwoLines

-- One value of the bars a line is computed from (2 high, 3 low, 4 close),
-- left out where it is not a finite number: the bars' single-precision
-- prices then give finite sums and ratios, and every value drawn is one.
local function column(bars, field)
    local values = {}
    for i = 1, #bars do
        local v = bars[i][field]
        values[i] = v == v and v > -math.huge and v < math.huge and v
    end
    return values
end

-- The lines of a kind over the bars: {name, colour, values[, bars]}; a
-- line of bars is drawn from zero up or down. `title` heads the legend.
local function averageLines(prefix, field)
    return function(bars, params)
        local source, lines = column(bars, field), {}
        for _, row in ipairs(params.rows) do
            if row.shown then
                lines[#lines + 1] = {name = prefix .. row.period, colour = row.colour,
                    values = Indicators.average(source, #bars, row.period)}
            end
        end
        return lines
    end
end
INDICATOR_BY_NAME.MA.lines = averageLines("MA", 4)
INDICATOR_BY_NAME.HMA.lines = averageLines("HMA", 2)
INDICATOR_BY_NAME.LMA.lines = averageLines("LMA", 3)

function INDICATOR_BY_NAME.BOLL.lines(bars, params)
    local upper, middle, lower = Indicators.boll(column(bars, 4), #bars, params.period, params.width)
    local c = params.colours
    return {
        {name = "UPPER", colour = c[1], values = upper},
        {name = "MID", colour = c[2], values = middle},
        {name = "LOWER", colour = c[3], values = lower},
    }, string.format("BOLL(%d,%g)", params.period, params.width)
end

function INDICATOR_BY_NAME.MACD.lines(bars, params)
    local p = params.periods
    local dif, dea, bar = Indicators.macd(column(bars, 4), #bars, p[1], p[2], p[3])
    return {
        {name = "MACD", values = bar, bars = true},
        {name = "DIF", colour = params.colours[1], values = dif},
        {name = "DEA", colour = params.colours[2], values = dea},
    }, string.format("MACD(%d,%d,%d)", p[1], p[2], p[3])
end

function INDICATOR_BY_NAME.DMA.lines(bars, params)
    local p = params.periods
    local ddd, ama = Indicators.dma(column(bars, 4), #bars, p[1], p[2], p[3])
    return {
        {name = "DDD", colour = params.colours[1], values = ddd},
        {name = "AMA", colour = params.colours[2], values = ama},
    }, string.format("DMA(%d,%d,%d)", p[1], p[2], p[3])
end

function INDICATOR_BY_NAME.ROC.lines(bars, params)
    local p = params.periods
    local roc, rocma = Indicators.roc(column(bars, 4), #bars, p[1], p[2])
    return {
        {name = "ROC", colour = params.colours[1], values = roc},
        {name = "ROCMA", colour = params.colours[2], values = rocma},
    }, string.format("ROC(%d,%d)", p[1], p[2])
end

-- 图表区 ----------------------------------------------------------------
local TITLE_H = 20
local TIME_H = 18
local AXIS_W = 70
-- The least room between two labels of the time axis.
local LABEL_GAP = 12
local MIN_SPACING, MAX_SPACING = 2, 40
local INK = Color.new({200, 200, 200})
local CROSS = Color.new({150, 150, 150})
local LABEL_BACK = Color.new({60, 60, 90})
local UP_VOLUME = Color.new({150, 50, 50})
local DOWN_VOLUME = Color.new({30, 130, 60})
local DELETE_KEY = 0x01000007
local EMPTY_HINT = "右键菜单“选择商品...”选择此图的商品"
-- QPainter's clip operation that ends clipping.
local NO_CLIP = 0
-- The lower pane holds the volume and an oscillator one above the other
-- from this height on, else the oscillator alone.
local SPLIT_H = 140
local LEGEND_H = 16
-- The tick list of the HK-stock path takes a column right of the price
-- axis, where the chart keeps this much plot beside it; else it stays off.
local TICKS_W = 150
local TICKS_MIN_PLOT = 200
local TICK_H = 20

GraphWidget = K.subclass(_G["gw.meta"])

function GraphWidget.create(parent, merp, period)
    local self = GraphWidget.new(setmetatable({}, GraphWidget), parent)
    -- A closed chart leaves the page's "__children".
    self.__parent = parent
    -- The page keeps the drawing pools; the pools repaint through "w".
    self.page = parent
    self.w = {invalidateBuffer = function() self:__needupdate(0) end}
    self.info = {merp = merp}
    self.period = period or kelvo.day
    self.spacing = 8
    self.offset = 0
    self:__setmousetracking(1)
    if merp then self:__setmerp(merp) end
    return self
end

function GraphWidget:setMerp(merp, period)
    self.info.merp = merp
    if period and period >= 0 and period <= kelvo.fs then self.period = period end
    self.cross, self.offset = nil, 0
    self.linesKey = nil
    if merp then self:__setmerp(merp) end
    self:__needupdate(0)
end

local function isDayOrLonger(period)
    return period == kelvo.day or period == kelvo.week or period == kelvo.month
end

-- The bars of the shown period, oldest first: {open, high, low, close,
-- volume, start time}. The time-sharing chart draws the minute bars.
function GraphWidget:bars()
    local merp = self.info.merp
    local period = self.period == kelvo.fs and kelvo.m1 or self.period
    if not merp then return {} end
    -- __trygetfbfj answers on the HK-stock path only (asking once for the
    -- day's ticks); there state 2 means idle, and what is there is shown.
    self.hk = merp:__trygetfbfj() ~= nil
    local state = merp:__datastate(period)
    if not self.hk and state ~= 2 then
        merp:__trygetdata(period)
        return {}
    end
    -- The iterator stands on the newest bar; it walks back to the oldest.
    local list = {}
    local iterator = merp:__iterator(period)
    while iterator and iterator:__valid() do
        local d = iterator:__data()
        list[#list + 1] = {d[1], d[3], d[4], d[2], d[5], d[6]}
        if not iterator:__previous() then break end
    end
    local n = #list
    for i = 1, math.floor(n / 2) do list[i], list[n + 1 - i] = list[n + 1 - i], list[i] end
    -- HK-stock path, idle: the time-sharing chart asks for the day's points
    -- alone, a K-line chart for earlier bars while it has room for them.
    if self.hk and state == 2 and (self.period == kelvo.fs or n < 240) then
        merp:__trygetdata(self.period)
    end
    return list
end

-- A step of 1, 2 or 5 times a power of ten, at least `raw`.
function GraphWidget.roundStep(raw)
    if raw <= 0 then return 1 end
    local power = 10 ^ math.floor(math.log(raw, 10))
    for _, m in ipairs({1, 2, 5, 10}) do
        if m * power >= raw * (1 - 1e-9) then return m * power end
    end
    return 10 * power
end

-- The price labels of a range: {value, text} at round steps, about one per
-- 40 pixels of `height`.
function GraphWidget.priceTicks(lo, hi, height)
    local step = GraphWidget.roundStep((hi - lo) / math.max(1, math.floor(height / 40)))
    local decimals = step >= 1 and 0 or math.min(6, math.ceil(-math.log(step, 10) - 1e-9))
    local ticks = {}
    local v = math.ceil(lo / step - 1e-9) * step
    while v <= hi + step * 1e-9 do
        ticks[#ticks + 1] = {v, string.format("%." .. decimals .. "f", v)}
        v = v + step
    end
    return ticks
end

-- The time text of a bar: its date for day and longer periods, its minute
-- otherwise, with the date where the day changes (`previous` is the time
-- of the label before, nil for the first).
function GraphWidget.timeLabel(period, t, previous)
    if isDayOrLonger(period) then return os.date("%Y-%m-%d", t) end
    if not previous or os.date("%Y%m%d", previous) ~= os.date("%Y%m%d", t) then
        return os.date("%m-%d %H:%M", t)
    end
    return os.date("%H:%M", t)
end

-- The read-out line of a bar: its time, prices and volume, or as many of
-- them from the close backwards as `fits` (a text's width against the room
-- left beside the title) allows; a narrow chart of a grid keeps the close.
function GraphWidget:readout(bar, fits)
    local decimals = K.decimals(self.info.merp)
    local when = isDayOrLonger(self.period) and os.date("%Y-%m-%d", bar[6]) or os.date("%Y-%m-%d %H:%M", bar[6])
    local prices = string.format("开 %s  高 %s  低 %s  收 %s", K.number(bar[1], decimals),
        K.number(bar[2], decimals), K.number(bar[3], decimals), K.number(bar[4], decimals))
    local volume = string.format("  量 %d", bar[5])
    local forms = {when .. "  " .. prices .. volume, prices .. volume, prices, "收 " .. K.number(bar[4], decimals)}
    for _, text in ipairs(forms) do
        if not fits or fits(text) then return text end
    end
    return ""
end

function GraphWidget:title()
    local merp = self.info.merp
    return (merp:__name() or merp:__code() or "") .. "  " .. K.periodName(self.period)
end

-- Where everything goes for a size and a bar count; kept for the mouse.
-- An oscillator takes a larger lower pane, split with the volume when
-- tall enough; `aside` pixels on the right are the tick list's.
function GraphWidget:layout(w, h, count, oscillator, aside)
    local plotW = math.max(1, w - AXIS_W - (aside or 0))
    local shown = math.max(1, math.floor(plotW / self.spacing))
    self.offset = math.max(0, math.min(self.offset, count - shown))
    local last = count - self.offset
    local view = {
        w = w, h = h, plotW = plotW, count = count,
        first = math.max(1, last - shown + 1), last = last,
        -- The price lines' legend row keeps the lines below it.
        top = TITLE_H + LEGEND_H,
        priceH = math.max(10, math.floor((h - TITLE_H - TIME_H) * (oscillator and 0.6 or 0.72)) - LEGEND_H),
    }
    view.volTop = view.top + view.priceH + 4
    view.volH = math.max(1, h - TIME_H - view.volTop)
    view.timeTop = h - TIME_H
    if oscillator then
        if view.volH >= SPLIT_H then
            local lower = view.volH
            view.volH = math.floor(lower * 0.4)
            view.oscTop = view.volTop + view.volH + 4
            view.oscH = lower - view.volH - 4
        else
            view.oscTop, view.oscH = view.volTop, view.volH
            view.volH = 0
        end
    end
    self.view = view
    return view
end

function GraphWidget:xOf(i)
    return (i - self.view.first) * self.spacing + math.floor(self.spacing / 2)
end

-- lo and hi widened to the values the lines hold over the bars in view; a
-- line of bars also reaches zero.
local function widenToLines(lines, view, lo, hi)
    for _, line in ipairs(lines) do
        local values = line.values
        if line.bars then lo, hi = math.min(lo, 0), math.max(hi, 0) end
        for i = view.first, view.last do
            local v = values[i]
            if v then
                if v < lo then lo = v end
                if v > hi then hi = v end
            end
        end
    end
    return lo, hi
end

function GraphWidget:onPaint(painter)
    local size = self:__size()
    local w, h = size[1], size[2]
    K.fill(painter, 0, 0, w, h, K.BACK)
    local merp = self.info.merp
    if not merp then
        -- An empty chart says how it gets a commodity.
        K.text(painter, 4, 0, w - 8, TITLE_H, EMPTY_HINT, K.LEFT, K.DIM)
        return
    end
    local title = self:title()
    K.text(painter, 4, 0, w - 8, TITLE_H, title, K.LEFT, K.TITLE)
    local bars = self:bars()
    self.shownBars = bars
    local overlay, oscillator = self:indicatorLines(bars)
    local ticks = self.hk and self:ticksWithRoom(w, h) or nil
    local view = self:layout(w, h, #bars, oscillator ~= nil, ticks and TICKS_W)
    painter:__setpen(K.GRID)
    painter:__drawline(view.plotW, TITLE_H, view.plotW, h)
    painter:__drawline(0, view.timeTop, w, view.timeTop)
    if #bars == 0 then
        K.text(painter, 4, TITLE_H, w - 8, TITLE_H, "正在读取数据…", K.LEFT, K.DIM)
        return
    end
    local lo, hi, vmax = math.huge, -math.huge, 1
    for i = view.first, view.last do
        local b = bars[i]
        lo = math.min(lo, b[3]); hi = math.max(hi, b[2]); vmax = math.max(vmax, b[5])
    end
    -- The lines over the candles stay inside the price area.
    lo, hi = widenToLines(overlay.lines, view, lo, hi)
    if hi <= lo then hi, lo = hi + 1, lo - 1 end
    local margin = (hi - lo) * 0.05
    lo, hi = lo - margin, hi + margin
    view.lo, view.hi = lo, hi
    local function y(v) return view.top + math.floor((hi - v) / (hi - lo) * view.priceH) end

    self:paintPriceAxis(painter, view, y)
    self:paintTimeAxis(painter, view, bars)
    self:paintBars(painter, view, bars, y, vmax)
    self:paintOverlay(painter, view, overlay, y)
    if oscillator then self:paintOscillator(painter, view, oscillator) end
    self:paintFigures(painter, view)
    local cross = self.cross and bars[self.cross]
    if cross then self:paintCrosshair(painter, view, y) end
    local x = 4 + painter:__strwidth(title) + 24
    local room = w - x - 4
    local readout = self:readout(cross or bars[#bars], function(text) return painter:__strwidth(text) <= room end)
    K.text(painter, x, 0, room, TITLE_H, readout, K.LEFT, INK)
    if ticks then self:paintTicks(painter, view, ticks) end
end

-- The top of the tick list's first row, and how many rows its column
-- holds above the time axis, in a chart `h` high.
local function tickRows(h)
    local top = TITLE_H + LEGEND_H + 4
    return top, math.max(0, math.floor((h - TIME_H - top) / TICK_H))
end

-- The last ticks of the day (HK-stock path), as many as their column
-- holds, when the chart has room for it beside its plot; nil without
-- either.
function GraphWidget:ticksWithRoom(w, h)
    if w - AXIS_W - TICKS_W < TICKS_MIN_PLOT then return nil end
    local _, rows = tickRows(h)
    if rows == 0 then return nil end
    local ticks = self.info.merp:__histroylist(rows)
    if not ticks or #ticks == 0 then return nil end
    return ticks
end

-- The ticks in their column right of the price axis, as many of the newest
-- as fit above the time axis, newest at the bottom.
function GraphWidget:paintTicks(painter, view, ticks)
    local left = view.plotW + AXIS_W
    local top, fit = tickRows(view.h)
    local rows = math.min(#ticks, fit)
    painter:__setpen(K.GRID)
    painter:__drawline(left, TITLE_H, left, view.timeTop)
    for row = 1, rows do
        local t = ticks[#ticks - rows + row]
        local text = os.date("%H:%M:%S", math.floor(t[1] / 1000)) .. "  " .. string.format("%.2f", t[2])
        K.text(painter, left + 6, top + (row - 1) * TICK_H, TICKS_W - 8, TICK_H, text, K.LEFT, K.DIM)
    end
end

function GraphWidget:paintPriceAxis(painter, view, y)
    for _, tick in ipairs(GraphWidget.priceTicks(view.lo, view.hi, view.priceH)) do
        local row = y(tick[1])
        painter:__setpen(K.GRID)
        painter:__drawline(0, row, view.plotW, row)
        painter:__setpen(K.DIM)
        painter:__drawline(view.plotW, row, view.plotW + 4, row)
        K.text(painter, view.plotW + 6, row - 8, AXIS_W - 8, 16, tick[2], K.LEFT, K.DIM)
    end
end

function GraphWidget:paintTimeAxis(painter, view, bars)
    local gap = isDayOrLonger(self.period) and 90 or 110
    local lastX, lastEnd, previous = -math.huge, -math.huge, nil
    for i = view.first, view.last do
        local x = self:xOf(i)
        -- A label is written whole or not at all, clear of the one before
        -- in any font, and none runs off the chart.
        if x - lastX >= gap and x >= lastEnd + LABEL_GAP then
            local label = GraphWidget.timeLabel(self.period, bars[i][6], previous)
            local width = painter:__strwidth(label)
            if x + 2 + width > view.w then break end
            painter:__setpen(K.DIM)
            painter:__drawline(x, view.timeTop, x, view.timeTop + 4)
            K.text(painter, x + 2, view.timeTop + 2, width, TIME_H - 2, label, K.LEFT, K.DIM)
            lastX, lastEnd, previous = x, x + 2 + width, bars[i][6]
        end
    end
end

function GraphWidget:paintBars(painter, view, bars, y, vmax)
    local spacing = self.spacing
    -- The body takes about two thirds of the spacing, odd so the wick is centred.
    local body = math.max(1, math.floor(spacing * 0.7))
    if body % 2 == 0 then body = body - 1 end
    local half = math.floor(body / 2)
    local timeSharing = self.period == kelvo.fs
    local prevX, prevY
    for i = view.first, view.last do
        local b = bars[i]
        local x = self:xOf(i)
        local open, close = b[1], b[4]
        local colour = K.colourOf(close, open)
        if timeSharing then
            painter:__setpen(K.TEXT)
            local row = y(close)
            if prevX then painter:__drawline(prevX, prevY, x, row) end
            prevX, prevY = x, row
        else
            painter:__setpen(colour)
            painter:__drawline(x, y(b[2]), x, y(b[3]))
            local top, bottom = y(math.max(open, close)), y(math.min(open, close))
            K.fill(painter, x - half, top, body, math.max(1, bottom - top), colour)
        end
        local vh = view.volH > 0 and math.floor(b[5] / vmax * view.volH) or 0
        if vh > 0 then
            K.fill(painter, x - half, view.volTop + view.volH - vh, body, vh, close >= open and UP_VOLUME or DOWN_VOLUME)
        end
    end
end

-- The lines of the page's two chosen kinds over the bars, worked out
-- again only when the bars, the kinds or their parameters change: the
-- price kind's and the oscillator's (nil with the volume alone), each
-- {lines, title}.
function GraphWidget:indicatorLines(bars)
    local page = self.page
    if type(page) ~= "table" or not page.params then return {lines = {}} end
    local n, last = #bars, bars[#bars]
    local key = n == 0 and tostring(page.serial)
        or table.concat({page.serial, n, bars[1][6], last[6], last[2], last[3], last[4]}, " ")
    if key ~= self.linesKey then
        self.linesKey = key
        local function linesOf(indicator)
            local lines, title = indicator.lines(bars, page.params[indicator.name])
            return {lines = lines, title = title}
        end
        self.overlay = linesOf(INDICATOR_BY_NAME[page.overlay])
        self.oscillator = page.oscillator and linesOf(INDICATOR_BY_NAME[page.oscillator]) or nil
    end
    return self.overlay, self.oscillator
end

-- A line through its values over the bars in view on the scale y, broken
-- where a value is missing; a line of bars stands on zero.
function GraphWidget:paintLine(painter, view, line, y)
    local values = line.values
    if line.bars then
        local zero = y(0)
        for i = view.first, view.last do
            local v = values[i]
            if v then
                local x = self:xOf(i)
                painter:__setpen(v >= 0 and K.UP or K.DOWN)
                painter:__drawline(x, zero, x, y(v))
            end
        end
        return
    end
    painter:__setpen(line.colour)
    local prevX, prevY
    for i = view.first, view.last do
        local v = values[i]
        if v then
            local x, row = self:xOf(i), y(v)
            if prevX then painter:__drawline(prevX, prevY, x, row) end
            prevX, prevY = x, row
        else
            prevX = nil
        end
    end
end

-- The legend of lines at (x, top): the title, then each line's name and
-- its value at the crosshair bar or the last bar in view, in its colour;
-- what was shown is kept in `shown`.
function GraphWidget:paintLegend(painter, view, x, top, indicator, decimals, shown)
    if indicator.title then
        K.text(painter, x, top, view.plotW - x, LEGEND_H, indicator.title, K.LEFT, K.DIM)
        x = x + painter:__strwidth(indicator.title) + 12
    end
    local at = self.cross or view.last
    for _, line in ipairs(indicator.lines) do
        local value = line.values[at]
        local label = line.name .. " " .. K.number(value, decimals)
        K.text(painter, x, top, view.plotW - x, LEGEND_H, label, K.LEFT, line.colour or K.DIM)
        x = x + painter:__strwidth(label) + 12
        shown[#shown + 1] = {name = line.name, value = value}
    end
end

-- The price kind's lines over the candles, their values under the title;
-- kept in overlayLines.
function GraphWidget:paintOverlay(painter, view, overlay, y)
    for _, line in ipairs(overlay.lines) do self:paintLine(painter, view, line, y) end
    self.overlayLines = {}
    self:paintLegend(painter, view, 4, TITLE_H, overlay, K.decimals(self.info.merp), self.overlayLines)
end

-- The oscillator in its pane on a scale of its own over the bars in view,
-- with its zero line; kept in oscillatorLines.
function GraphWidget:paintOscillator(painter, view, oscillator)
    local lo, hi = widenToLines(oscillator.lines, view, math.huge, -math.huge)
    painter:__setpen(K.GRID)
    painter:__drawline(0, view.oscTop - 2, view.plotW, view.oscTop - 2)
    local top = view.oscTop + LEGEND_H
    local height = math.max(1, view.oscH - LEGEND_H)
    if lo <= hi then
        if hi - lo < 1e-9 then hi, lo = hi + 1, lo - 1 end
        local function y(v) return top + math.floor((hi - v) / (hi - lo) * height) end
        if lo < 0 and hi > 0 then
            painter:__setpen(K.GRID)
            painter:__drawline(0, y(0), view.plotW, y(0))
        end
        for _, line in ipairs(oscillator.lines) do self:paintLine(painter, view, line, y) end
        if height >= 24 then
            K.text(painter, view.plotW + 6, top - 8, AXIS_W - 8, 16, K.number(hi, 2), K.LEFT, K.DIM)
            K.text(painter, view.plotW + 6, top + height - 8, AXIS_W - 8, 16, K.number(lo, 2), K.LEFT, K.DIM)
        end
    end
    self.oscillatorLines = {}
    local decimals = math.max(2, K.decimals(self.info.merp))
    self:paintLegend(painter, view, 4, view.oscTop, oscillator, decimals, self.oscillatorLines)
end

-- The drawing pool of what the chart shows, or nil.
function GraphWidget:pool()
    local page, merp = self.page, self.info.merp
    if not merp or type(page) ~= "table" or not page.poolFor then return nil end
    return page:poolFor(merp, self.period)
end

-- The figures over the bars, on the price scale just drawn.
function GraphWidget:paintFigures(painter, view)
    local pool = self:pool()
    if not pool then return end
    local perPix = (view.hi - view.lo) / view.priceH
    A.__setRect(pool, {x = 0, y = view.top, w = view.plotW, h = view.priceH})
    A.__setSpace(pool, self.spacing)
    A.__setPriceAtPerPix(pool, perPix)
    A.__setPriceAtY0(pool, view.hi + view.top * perPix)
    -- Lines running on to the chart's edge stop at the price area and the
    -- legend row over it, off the title, the axis and the volume.
    painter:__setcliprect(Rect.new({0, TITLE_H, view.plotW, view.top + view.priceH - TITLE_H}))
    A.__draw(pool, painter, self)
    A.__drawForeground(pool, painter)
    painter:__setcliprect(Rect.new({0, 0, view.w, view.h}), NO_CLIP)
end

-- The bar index under x and the start time of a bar index, both counted on
-- past either end of the bars at their step.
function GraphWidget:barStep(atStart)
    local bars, n = self.shownBars, #self.shownBars
    if n < 2 then return 60 end
    if atStart then return bars[2][6] - bars[1][6] end
    return bars[n][6] - bars[n - 1][6]
end

function GraphWidget:timeOfIndex(i)
    local bars, n = self.shownBars, #self.shownBars
    if i < 1 then return bars[1][6] + (i - 1) * self:barStep(true) end
    if i > n then return bars[n][6] + (i - n) * self:barStep(false) end
    return bars[i][6]
end

function GraphWidget:indexOfTime(t)
    local bars, n = self.shownBars, #self.shownBars
    if t < bars[1][6] then return 1 - math.ceil((bars[1][6] - t) / math.max(1, self:barStep(true))) end
    if t > bars[n][6] then return n + math.floor((t - bars[n][6]) / math.max(1, self:barStep(false))) end
    local lo, hi = 1, n
    while lo < hi do
        local mid = math.floor((lo + hi + 1) / 2)
        if bars[mid][6] <= t then lo = mid else hi = mid - 1 end
    end
    return lo
end

-- The drawing pool's conversions: they answer the chart itself first, then
-- the number (nil without bars).
function GraphWidget:getTimeFromX(x)
    local bars, view = self.shownBars, self.view
    if not bars or #bars == 0 or not view then return self, nil end
    return self, self:timeOfIndex(view.first + math.floor(x / self.spacing))
end

function GraphWidget:getXFromTime(t)
    local bars, view = self.shownBars, self.view
    if not bars or #bars == 0 or not view then return self, nil end
    return self, self:xOf(self:indexOfTime(t))
end

function GraphWidget:paintCrosshair(painter, view, y)
    local bar = self.shownBars[self.cross]
    local x = self:xOf(self.cross)
    painter:__setpen(CROSS)
    painter:__drawline(x, TITLE_H, x, view.timeTop)
    local row = self.crossY or y(bar[4])
    if row >= view.top and row <= view.top + view.priceH then
        painter:__drawline(0, row, view.plotW, row)
        local price = view.hi - (row - view.top) / view.priceH * (view.hi - view.lo)
        K.fill(painter, view.plotW + 1, row - 8, AXIS_W - 1, 16, LABEL_BACK)
        K.text(painter, view.plotW + 6, row - 8, AXIS_W - 8, 16, K.number(price, K.decimals(self.info.merp)),
            K.LEFT, K.TEXT)
    end
    local label = isDayOrLonger(self.period) and os.date("%Y-%m-%d", bar[6]) or os.date("%m-%d %H:%M", bar[6])
    local lw = painter:__strwidth(label) + 10
    local left = math.max(0, math.min(view.w - lw, x - math.floor(lw / 2)))
    K.fill(painter, left, view.timeTop + 1, lw, TIME_H - 1, LABEL_BACK)
    K.text(painter, left, view.timeTop + 1, lw, TIME_H - 1, label, K.CENTER, K.TEXT)
end

-- A left press goes to the drawing pool first: it creates, picks or
-- deselects figures; the chart becomes the one the palette arms, and its
-- commodity the one in view.
function GraphWidget:onMousePress(pos, left, modifiers)
    if type(self.page) == "table" then self.page.lastChart = self end
    if self.info.merp then LuaControl.__selectmerp(self.info.merp) end
    local pool = self:pool()
    if not pool or not left then return end
    self.pressed = true
    A.__mousePress(pool, pos[1], pos[2], modifiers or 0)
    self:__needupdate(0)
end

function GraphWidget:onMouseRelease(pos, left)
    if not self.pressed then return end
    self.pressed = false
    local pool = self:pool()
    if pool then A.__mouseRelease(pool, pos[1], pos[2], self) end
    self:__needupdate(0)
end

function GraphWidget:onToolTip(pos)
    local pool = self:pool()
    return pool and A.__toolTip(pool, pos[1], pos[2]) or ""
end

-- The crosshair follows the mouse over the bars, also while a figure is
-- dragged.
function GraphWidget:onMouseMove(pos)
    if self.pressed then
        local pool = self:pool()
        if pool and A.__mouseMove(pool, pos[1], pos[2], self) then self:__needupdate(0) end
    end
    local view = self.view
    if not view or view.count == 0 then return end
    local x, y = pos[1], pos[2]
    if x < 0 or x >= view.plotW or y < TITLE_H or y >= view.timeTop then
        if self.cross then self.cross = nil; self:__needupdate(0) end
        return
    end
    self.cross = math.max(view.first, math.min(view.last, view.first + math.floor(x / self.spacing)))
    self.crossY = y
    self:__needupdate(0)
end

function GraphWidget:onLeave()
    if self.cross and self.crossY then
        self.cross = nil
        self:__needupdate(0)
    end
end

-- Left and Right move the crosshair bar by bar (the chart follows it back
-- in time), Up and Down widen and narrow the bars.
function GraphWidget:onKeyPress(key)
    if key == DELETE_KEY then
        local pool = self:pool()
        if pool then A.__deleteAllElementSelected(pool) end
        self:__needupdate(0)
        return
    end
    local view = self.view
    if not view or view.count == 0 then return end
    if key == K.KEY.left or key == K.KEY.right then
        local step = key == K.KEY.left and -1 or 1
        local cross = self.cross and self.cross + step or view.count
        cross = math.max(1, math.min(view.count, cross))
        if cross < view.first then self.offset = self.offset + (view.first - cross) end
        if cross > view.last then self.offset = math.max(0, self.offset - (cross - view.last)) end
        self.cross, self.crossY = cross, nil
    elseif key == K.KEY.up then
        self.spacing = math.min(MAX_SPACING, self.spacing + math.max(1, math.floor(self.spacing / 4)))
    elseif key == K.KEY.down then
        self.spacing = math.max(MIN_SPACING, self.spacing - math.max(1, math.floor(self.spacing / 5)))
    else
        return
    end
    self:__needupdate(0)
end

function GraphWidget:genContextMenu(pos, menu)
    -- Trade entries only where a trading plug-in takes them.
    if self.info.merp and LuaControl.__istradeenable() then menu:addaction("交易", 4, qt.white) end
    menu:addaction("分时图", 1, qt.white)
    menu:addaction("K线图", 2, qt.white)
    -- A menu table of its own is a submenu entry.
    local settings = K.Menu.new()
    settings[2] = "指标设置"
    for i, indicator in ipairs(INDICATORS) do settings:addaction(indicator.text, INDICATOR_MENU + i) end
    settings:addaction("成交量", VOLUME_MENU)
    table.insert(menu[3], settings)
    menu:addaction("选择商品...", 3, qt.white)
end

-- The page's only chart switches as the period bar does, so the bar's
-- checked button names what the chart shows; a chart of a grid opens its
-- commodity's one chart of the period, as the quote rows do.
function GraphWidget:switchPeriod(period)
    local page = self.page
    if type(page) ~= "table" or not page.charts then
        self:setMerp(self.info.merp, period)
    elseif page.mode == "one" then
        page:setPeriod(period)
    else
        page:openChart(self.info.merp, period)
    end
end

-- The commodity chosen for this chart becomes the one in view; the page
-- decides how it shows it.
function GraphWidget:showChosen(merp)
    local page = self.page
    if type(page) == "table" and page.charts then
        page:chartChose(self, merp)
    else
        self:setMerp(merp, self.period)
    end
end

function GraphWidget:processContextMenu(r)
    if r == 1 then self:switchPeriod(kelvo.fs)
    elseif r == 2 then self:switchPeriod(kelvo.day)
    elseif r == 3 then
        local merp = LuaControl.__choosemerp()
        if merp then self:showChosen(merp) end
    elseif r == 4 then
        if self.info.merp then self.info.merp:__starttrade() end
    elseif INDICATORS[r - INDICATOR_MENU] and type(self.page) == "table" then
        self.page:indicatorSetting(INDICATORS[r - INDICATOR_MENU])
    elseif r == VOLUME_MENU and type(self.page) == "table" then
        self.page:showIndicator(nil)
    end
    return r
end

-- The figures' menu over a selected figure, the chart's elsewhere.
function GraphWidget:onContextMenu(pos)
    local pool = self:pool()
    if pool and A.__contextMenu(pool, pos[1], pos[2], self) then
        self:__needupdate(0)
        return
    end
    local menu = K.Menu.new()
    self:genContextMenu(pos, menu)
    local r = self:__contextmenu(menu)
    if r then self:processContextMenu(r) end
end

-- 图表页 ----------------------------------------------------------------
local BAR_H = 28
local BUTTON_STYLE = "QPushButton { background: #202020; color: #c0c0c0; border: 1px solid #3c3c3c;"
    .. " padding: 2px 6px; }"
    .. " QPushButton:hover { background: #2c2c3c; color: #ffffff; }"
    .. " QPushButton:checked { background: #34345a; color: #ffff00; border-color: #7070c0; }"

-- Wide enough for the longest colour name of its lists.
local PALETTE_W = 232

local ChartPage = K.subclass(_G["widget.meta"])

-- The tool palette beside the charts: a tool button arms the pool of the
-- chart pressed last.
local ToolPalette = K.subclass(_G["aa.meta"])
local TOOL_TYPES = {
    SEGMENT = 0, LINE = 1, FIBONACCIARCS = 2, FIBONACCILINES = 3, GANNLINE = 4, SPEEDRESISTANCELINES = 5,
    HILEXS = 6, FIBONACCICYCLELINES = 7, CYCLELINES = 8, RECTANGLE = 9, ELLIPSE = 10,
    EQUIDISTANTCHANNELLINES = 11,
}

function ToolPalette:onBtnClick(name)
    local page = self.page
    local chart = page.lastChart or page.charts[1]
    local pool = chart and chart:pool()
    if pool and TOOL_TYPES[name] then A.__registerAAnalysisAlgorithm(pool, TOOL_TYPES[name]) end
end

MainWindow = {}

function MainWindow.new()
    local self = ChartPage.new(setmetatable({}, ChartPage))
    self.charts = {}
    -- Figures stay with their commodity and period for the run.
    self.pools = {}
    self.layoutCount = 1
    self.period = kelvo.day
    -- The K-line period to show where none is named.
    self.klinePeriod = kelvo.day
    self:buildPeriodBar()
    self.palette = ToolPalette.new(setmetatable({page = self}, ToolPalette), self)
    self:loadIndicators()
    return self
end

-- The first run keeps the page's defaults of every kind. The charts show
-- the averages over the candles and the volume below until another kind
-- is chosen; the choice holds for the run.
function ChartPage:loadIndicators()
    local written = false
    self.params = {}
    for _, indicator in ipairs(INDICATORS) do
        if not ICS.__exist(indicator.key) then
            writeFields(indicator.key, indicator.defaults)
            written = true
        end
        self:readIndicator(indicator)
    end
    if written then ICS.__commit() end
    self.overlay, self.oscillator = "MA", nil
    self.serial = 0
end

function ChartPage:readIndicator(indicator)
    self.params[indicator.name] = indicator.read(readFields(indicator.key, indicator.defaults))
end

-- Shows a kind by its name with the parameters of its blob: a price kind
-- over the candles, an oscillator in the lower pane; nil brings the volume
-- back alone.
function ChartPage:showIndicator(name)
    local indicator = INDICATOR_BY_NAME[name]
    if indicator then self:readIndicator(indicator) end
    if indicator and indicator.price then self.overlay = name else self.oscillator = name end
    self.serial = self.serial + 1
    for _, chart in ipairs(self.charts) do chart:__needupdate(0) end
end

-- The kind's setting dialog on the page's blob; its default button shows
-- the page's defaults. Accepted, the charts show the kind as it wrote it.
function ChartPage:indicatorSetting(indicator)
    writeFields(-1, indicator.defaults)
    if not LuaControl.__indicantsetting(indicator.key, indicator.kind) then return end
    self:showIndicator(indicator.name)
end

-- The period buttons, one checked at a time: 1分 to 月线, then 分时.
function ChartPage:buildPeriodBar()
    self.buttons = {}
    local class = {__index = _G["btn.meta"]}
    for p = 0, kelvo.fs do
        local button = _G["btn.meta"].new(setmetatable({}, class), self)
        button:__settext(K.periodName(p))
        button:__setgeometry(Rect.new({4 + p * 64, 3, 60, BAR_H - 6}))
        button:__setstylesheet(BUTTON_STYLE)
        button.onClick = function() self:setPeriod(p) end
        self.buttons[p] = button
    end
    local group = {}
    for p = 0, kelvo.fs do group[#group + 1] = self.buttons[p] end
    group[1]:__makefriends(table.unpack(group, 2))
    self:markPeriod(self.period)
end

-- nil marks none: the nine charts of the periods page show a period each.
function ChartPage:markPeriod(period)
    local button = self.buttons[period]
    if button then
        button:__setchecked(true)
        return
    end
    -- An exclusive group keeps its checked button; a button made uncheckable
    -- loses its check.
    for p = 0, kelvo.fs do
        local other = self.buttons[p]
        if other:__ischecked() then
            other:__setcheckable(false)
            other:__setcheckable(true)
            other:__needupdate(0)
        end
    end
end

-- The rectangle the charts share: the page below the period bar, but for
-- the palette's strip on the right.
function ChartPage:chartArea()
    local size = self:__size()
    return 0, BAR_H, math.max(0, size[1] - PALETTE_W), math.max(0, size[2] - BAR_H)
end

function ChartPage:placePalette()
    local size = self:__size()
    self.palette:__setgeometry(Rect.new({math.max(0, size[1] - PALETTE_W), BAR_H, PALETTE_W,
        math.max(0, size[2] - BAR_H)}))
end

function ChartPage:poolFor(merp, period)
    local key = tostring(merp:__market()) .. "/" .. tostring(merp:__code()) .. "/" .. tostring(period)
    local pool = self.pools[key]
    if not pool then
        pool = A.__getInstant(self.palette)
        self.pools[key] = pool
    end
    return pool
end

function ChartPage:onPaint(painter)
    local size = self:__size()
    K.fill(painter, 0, 0, size[1], size[2], K.BACK)
    return true
end

function ChartPage:clearCharts()
    for _, chart in ipairs(self.charts) do chart:__close() end
    self.charts = {}
    self.lastChart = nil
end

function ChartPage:grid(count)
    self.layoutCount = count
    self:placePalette()
    local left, top, width, height = self:chartArea()
    local side = math.max(1, math.floor(math.sqrt(count) + 0.5))
    local w, h = math.floor(width / side), math.floor(height / side)
    for i, chart in ipairs(self.charts) do
        local col, row = (i - 1) % side, math.floor((i - 1) / side)
        chart:__setgeometry(Rect.new({left + col * w, top + row * h, w, h}))
        chart:__show()
    end
end

local function findMerp(market, code)
    if not market or type(datapool) ~= "table" or not datapool[market] then return nil end
    for _, m in ipairs(datapool[market].merps or {}) do
        if m:__code() == code then return m end
    end
end

-- A period outside 0-9 keeps the page's, but asks for a K-line chart: the
-- time-sharing chart gives way to the K-line period shown last.
function ChartPage:setOneGraphInfo(period, market, code)
    if period and period >= 0 and period <= kelvo.fs then
        self.period = period
    elseif self.period == kelvo.fs then
        self.period = self.klinePeriod
    end
    if self.period ~= kelvo.fs then self.klinePeriod = self.period end
    self.mode = "one"
    self:clearCharts()
    local merp = findMerp(market, code)
    -- The commodity in view is the one the K线 button and the tabs go on with.
    if merp then LuaControl.__selectmerp(merp) end
    self.charts[1] = GraphWidget.create(self, merp, self.period)
    self:markPeriod(self.period)
    self:grid(1)
end

function ChartPage:setMoreMerpInfo(n, layout, merps)
    self.mode = "merps"
    self:clearCharts()
    for i = 1, layout do
        self.charts[i] = GraphWidget.create(self, merps[i], self.period)
    end
    self:markPeriod(self.period)
    self:grid(layout)
end

-- The focused commodity: the one the user opened, chose or pressed last;
-- else the page's first chart's.
function ChartPage:merpInView()
    local chart = self.charts[1]
    return LuaControl.__currentmerp() or chart and chart.info.merp
end

-- Without a commodity named, the nine periods of the one in view.
function ChartPage:setMorePeriodInfo(market, code, period)
    if period and period >= 0 and period <= kelvo.fs then self.period = period end
    local merp
    if market then merp = findMerp(market, code) else merp = self:merpInView() end
    if merp then LuaControl.__selectmerp(merp) end
    self.mode = "periods"
    self:clearCharts()
    for p = 0, 8 do self.charts[#self.charts + 1] = GraphWidget.create(self, merp, p) end
    self:markPeriod(nil)
    self:grid(9)
end

-- A commodity's one chart of a period through the main window's
-- dispatcher, under its tab; nothing while the dispatcher runs.
function ChartPage:openChart(merp, period)
    if merp and not LuaControl.__indofunc() then LuaControl.__onemerp(merp:__market(), merp:__code(), period) end
end

-- The one chart opens the chosen commodity through the dispatcher (the
-- tabs and the way back follow it), the periods page shows its nine
-- periods, a chart of the commodities page takes it and the page's layout
-- is recorded for the next start.
function ChartPage:chartChose(chart, merp)
    if self.mode == "one" then
        self:openChart(merp, chart.period)
        if self.charts[1] ~= chart then return end
    end
    LuaControl.__selectmerp(merp)
    if self.mode == "periods" then
        self:setMorePeriodInfo(merp:__market(), merp:__code())
        return
    end
    chart:setMerp(merp, chart.period)
    if self.mode == "merps" then LuaControl.__savemoremerpconfigs() end
end

-- The page's one chart goes through the main window's dispatcher, which
-- shows it anew and moves the left tabs and the way back with it; the
-- charts change here when the dispatcher does not take it (while it runs,
-- or without a main window). On the periods page the bar opens the period's
-- one chart, and marks nothing while the page stays.
function ChartPage:setPeriod(p)
    if self.mode == "periods" then
        self:openChart(self:merpInView(), p)
        if self.mode == "periods" then self:markPeriod(nil) end
        return
    end
    local chart = self.mode == "one" and self.charts[1]
    local merp = chart and chart.info.merp
    if merp and not LuaControl.__indofunc() then
        LuaControl.__onemerp(merp:__market(), merp:__code(), p)
        if self.charts[1] ~= chart then return end
    end
    self.period = p
    if p ~= kelvo.fs then self.klinePeriod = p end
    self:markPeriod(p)
    for _, chart in ipairs(self.charts) do chart:setMerp(chart.info.merp, p) end
end

function ChartPage:changeKlineOrFenshi()
    local chart = self.charts[1]
    if not chart or self.mode ~= "one" then return end
    self:setPeriod(chart.period == kelvo.fs and self.klinePeriod or kelvo.fs)
end

function ChartPage:onKeyPress(key)
    if key == K.KEY.f5 then self:changeKlineOrFenshi() end
end

function ChartPage:onResize()
    self:placePalette()
    if #self.charts > 0 then self:grid(self.layoutCount) end
end
