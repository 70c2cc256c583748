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

-- Cell buttons that a column may use: open the time-sharing chart, trade.
TrendMarket.btnPara = {
    hcolor = Color.new({121, 175, 250}),
    hdcolor = Color.new({12, 57, 159}),
    ncolor = Color.new({61, 130, 224}),
    bdcolor = Color.new({39, 39, 39}),
    btnFunc = function(merp)
        print("btn down!!!!!")
        LuaControl.__onemerp(merp:__market(), merp:__code(), kelvo.fs)
    end,
}

TrendMarket.btnPara2 = {
    hcolor = Color.new({255, 230, 89}),
    hdcolor = Color.new({227, 129, 23}),
    ncolor = Color.new({255, 200, 67}),
    bdcolor = Color.new({39, 39, 39}),
    btnFunc = function(merp)
        print("btn 2down!!!!!")
        merp:__starttrade()
    end,
}

function TrendMarket.textFunc()
    return " 显示图形 "
end

function TrendMarket.textFunc2()
    return " 交易 "
end

-- Quick trade as the first entry of the chart's context menu (id 500) and of
-- the time-sharing line's (id 9).
GraphWidget._genContextMenu = GraphWidget.genContextMenu
GraphWidget._processContextMenu = GraphWidget.processContextMenu

function GraphWidget:genContextMenu(pos, menu)
    menu:addaction(" 快速交易", 500, qt.red)
    return self:_genContextMenu(pos, menu)
end

function GraphWidget:processContextMenu(r)
    local result = self:_processContextMenu(r)
    if r == 500 then
        self.info.merp:__Quicklystarttrade()
    end
    return result
end

TrendGraphLine._genContextMenu = TrendGraphLine.genContextMenu
TrendGraphLine._proContextMenu = TrendGraphLine.proContextMenu

function TrendGraphLine:genContextMenu(pos, menu)
    menu:addaction(" 快速交易", 9, qt.red)
    return self:_genContextMenu(pos, menu)
end

function TrendGraphLine:proContextMenu(r)
    local result = self:_proContextMenu(r)
    if r == 9 then
        self.lw.merp:__Quicklystarttrade()
    end
    return result
end
