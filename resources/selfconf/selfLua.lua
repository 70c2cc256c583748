-- Built-in adjustments of the pages that the start scripts built. It runs
-- after them and relies on their globals: configs, TrendMarket, Color,
-- LuaControl, kelvo, GraphWidget, TrendGraphLine and qt.

configs.NO_SYNC_COLUMN_WIDTH = true

-- The quote table's columns: the latest price replaces the third column of
-- market table 1, and its fourth column goes.
TrendMarket._initColumns = TrendMarket.initColumns
function TrendMarket:initColumns(funcs, id, marketname)
    print("TrendMarket.initColumns ", id, marketname)
    self:_initColumns(funcs, marketname)
    if id == 1 then
        self.columns[3].name = "最新价"
        table.remove(self.columns, 4)
    end
end

-- Cell buttons that a column may use: colours as {red, green, blue} for the
-- hovered, pressed, normal and border states, and what a click does.
local function buttonDescription(hcolor, hdcolor, ncolor, bdcolor, btnFunc)
    return {
        hcolor = Color.new(hcolor),
        hdcolor = Color.new(hdcolor),
        ncolor = Color.new(ncolor),
        bdcolor = Color.new(bdcolor),
        btnFunc = btnFunc,
    }
end

-- Opens the commodity's time-sharing chart.
TrendMarket.btnPara = buttonDescription({121, 175, 250}, {12, 57, 159}, {61, 130, 224}, {39, 39, 39},
    function(merp)
        print("btn down!!!!!")
        LuaControl.__onemerp(merp:__market(), merp:__code(), kelvo.fs)
    end)

-- Opens the trade window for the commodity.
TrendMarket.btnPara2 = buttonDescription({255, 230, 89}, {227, 129, 23}, {255, 200, 67}, {39, 39, 39},
    function(merp)
        print("btn 2down!!!!!")
        merp:__starttrade()
    end)

function TrendMarket.textFunc()
    return " 显示图形 "
end

function TrendMarket.textFunc2()
    return " 交易 "
end

-- Puts quick trade first in a context menu of a commodity, when a trading
-- plug-in takes it. The class keeps its own menu functions under the same
-- names with a leading "_"; `id` is the entry's id and `merpOf` finds the
-- commodity of an instance.
local function addQuickTrade(class, genName, processName, id, merpOf)
    local savedGen = "_" .. genName
    local savedProcess = "_" .. processName
    class[savedGen] = class[genName]
    class[savedProcess] = class[processName]
    -- Without the entry its id is the class's own.
    local function offered(self)
        return merpOf(self) and LuaControl.__istradeenable()
    end
    class[genName] = function(self, pos, menu)
        if offered(self) then
            menu:addaction(" 快速交易", id, qt.red)
        end
        return self[savedGen](self, pos, menu)
    end
    class[processName] = function(self, r)
        local result = self[savedProcess](self, r)
        if r == id and offered(self) then
            merpOf(self):__Quicklystarttrade()
        end
        return result
    end
end

addQuickTrade(GraphWidget, "genContextMenu", "processContextMenu", 500,
    function(widget) return widget.info.merp end)
addQuickTrade(TrendGraphLine, "genContextMenu", "proContextMenu", 9,
    function(line) return line.lw.merp end)
