-- 演示页面的公共部分: colours, number texts and the menu description that
-- the quote table (quotes.lua) and the chart page (chart.lua) share.

PageKit = {}

-- The page background; the whole-program checks find the pages by it.
PageKit.BACK = Color.new({16, 16, 16})
PageKit.UP = Color.new({255, 64, 64})
PageKit.DOWN = Color.new({0, 204, 80})
PageKit.LEVEL = qt.white
PageKit.TEXT = qt.white
PageKit.DIM = qt.gray
PageKit.TITLE = qt.yellow
PageKit.GRID = Color.new({48, 48, 48})
PageKit.FOCUS = Color.new({40, 40, 80})

-- Alignment flags of __drawtext with a rectangle.
PageKit.LEFT = 0x01 + 0x80
PageKit.RIGHT = 0x02 + 0x80
PageKit.CENTER = 0x04 + 0x80

-- Keys as onKeyPress reports them.
PageKit.KEY = {
    left = 0x01000012, up = 0x01000013, right = 0x01000014, down = 0x01000015,
    pageUp = 0x01000016, pageDown = 0x01000017, home = 0x01000010, ["end"] = 0x01000011,
    enter = 0x01000005, ["return"] = 0x01000004, f5 = 0x01000034,
}

function PageKit.subclass(meta)
    local class = setmetatable({}, {__index = meta})
    class.__index = class
    return class
end

-- Decimals a commodity shows: its own precision, kept to 0..6.
function PageKit.decimals(merp)
    local precision = merp and merp:__precision() or 2
    return math.max(0, math.min(6, math.floor(precision or 2)))
end

function PageKit.number(value, decimals)
    if type(value) ~= "number" then return "--" end
    return string.format("%." .. decimals .. "f", value)
end

-- Red above the reference price, green below, white level; white without one.
function PageKit.colourOf(value, reference)
    if type(value) ~= "number" or type(reference) ~= "number" or reference == 0 then return PageKit.LEVEL end
    if value > reference then return PageKit.UP end
    if value < reference then return PageKit.DOWN end
    return PageKit.LEVEL
end

-- Draws `text` in the rectangle (x, y, w, h) with the alignment and colour.
-- One rectangle object serves every call: painting a table makes hundreds.
local scratch = Rect.new({0, 0, 0, 0})
function PageKit.text(painter, x, y, w, h, text, align, colour)
    scratch[1], scratch[2], scratch[3], scratch[4] = x, y, w, h
    painter:__setpen(colour)
    painter:__drawtext(scratch, text, align)
end

function PageKit.fill(painter, x, y, w, h, colour)
    scratch[1], scratch[2], scratch[3], scratch[4] = x, y, w, h
    painter:__fillrect(scratch, colour)
end

-- A context menu as "__contextmenu" reads it: entries in [3], each
-- {kind, text, id, colour}; the colour is a Qt global colour number or a
-- Color, which the menu takes as it is.
PageKit.Menu = {}
PageKit.Menu.__index = PageKit.Menu

function PageKit.Menu.new()
    return setmetatable({0, "", {}}, PageKit.Menu)
end

function PageKit.Menu:addaction(text, id, colour)
    table.insert(self[3], {1, text, id, colour})
end

-- Bar periods by number and their names.
PageKit.PERIOD_NAMES = {
    [0] = "1分", "5分", "15分", "30分", "60分", "4小时", "日线", "周线", "月线", "分时",
}

function PageKit.periodName(period)
    return PageKit.PERIOD_NAMES[period] or ""
end
