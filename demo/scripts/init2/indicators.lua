-- 技术指标: the indicators the chart page draws, over a list of values
-- oldest first and its length. A result holds a value per bar, false where
-- the indicator is not defined (fewer bars than its period, a division by
-- a zero close); lists without holes stay quick to fill. Periods are whole
-- numbers of 1 or more.

Indicators = {}

-- The simple moving average of the last n values; defined where all n are.
function Indicators.average(values, count, n)
    local out, sum, defined = {}, 0, 0
    for i = 1, count do
        local v = values[i]
        if v then sum, defined = sum + v, defined + 1 end
        local old = i > n and values[i - n]
        if old then sum, defined = sum - old, defined - 1 end
        out[i] = defined == n and sum / n
    end
    return out
end

-- The exponential average of weight 2 / (n + 1), starting at the first value.
function Indicators.ema(values, count, n)
    local out, weight, last = {}, 2 / (n + 1), false
    for i = 1, count do
        local v = values[i]
        if v then last = last and last + weight * (v - last) or v end
        out[i] = v and last
    end
    return out
end

-- Bollinger bands: the n-bar average of the closes and the bands `width`
-- population standard deviations above and below it.
function Indicators.boll(closes, count, n, width)
    local middle = Indicators.average(closes, count, n)
    local upper, lower = {}, {}
    for i = 1, count do
        local m = middle[i]
        if m then
            local squares = 0
            for j = i - n + 1, i do
                local d = closes[j] - m
                squares = squares + d * d
            end
            local band = width * math.sqrt(squares / n)
            upper[i], lower[i] = m + band, m - band
        else
            upper[i], lower[i] = false, false
        end
    end
    return upper, middle, lower
end

-- The difference of two lists where both have a value.
local function difference(a, b, count)
    local out = {}
    for i = 1, count do
        local x, y = a[i], b[i]
        out[i] = x and y and x - y
    end
    return out
end

-- MACD: DIF the short minus the long exponential average of the closes,
-- DEA the exponential average of DIF, the bar twice their difference.
function Indicators.macd(closes, count, short, long, signal)
    local dif = difference(Indicators.ema(closes, count, short), Indicators.ema(closes, count, long), count)
    local dea = Indicators.ema(dif, count, signal)
    local bar = difference(dif, dea, count)
    for i = 1, count do bar[i] = bar[i] and 2 * bar[i] end
    return dif, dea, bar
end

-- DMA: DDD the short minus the long average of the closes, AMA the
-- average of DDD.
function Indicators.dma(closes, count, short, long, n)
    local ddd = difference(Indicators.average(closes, count, short), Indicators.average(closes, count, long), count)
    return ddd, Indicators.average(ddd, count, n)
end

-- ROC: the change in per cent against the close n bars back, and its
-- m-bar average; nothing where that close is zero.
function Indicators.roc(closes, count, n, m)
    local roc = {}
    for i = 1, count do
        local now, before = closes[i], i > n and closes[i - n]
        roc[i] = now and before and before ~= 0 and 100 * (now - before) / before
    end
    return roc, Indicators.average(roc, count, m)
end
