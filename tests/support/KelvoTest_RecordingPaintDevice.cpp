/*
 * Hands painters an engine that it owns and reads that engine's log back. The engine is the same
 * for each painter, so entries gather until clear().
 */
#include "KelvoTest_RecordingPaintDevice.h"

#include "KelvoTest_RecordingPaintEngine.h"

KelvoTest_RecordingPaintDevice::KelvoTest_RecordingPaintDevice(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_engine(new KelvoTest_RecordingPaintEngine)
{
}

// Defined here, where the engine's type is complete, as deleting it requires.
KelvoTest_RecordingPaintDevice::~KelvoTest_RecordingPaintDevice() = default;

QPaintEngine* KelvoTest_RecordingPaintDevice::paintEngine() const
{
    return m_engine.data();
}

QStringList KelvoTest_RecordingPaintDevice::log() const
{
    return m_engine->log;
}

QStringList KelvoTest_RecordingPaintDevice::entries(const QString& kind) const
{
    QStringList found;
    // The blank makes the whole first word match: "poly" does not find "polygon".
    const QString prefix = kind + QLatin1Char(' ');
    for (const QString& entry : m_engine->log) {
        if (entry.startsWith(prefix))
            found << entry;
    }
    return found;
}

void KelvoTest_RecordingPaintDevice::clear()
{
    m_engine->log.clear();
}

void KelvoTest_RecordingPaintDevice::recordState(bool on)
{
    m_engine->withState = on;
}

int KelvoTest_RecordingPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        // 254 / 960 is 25.4 mm per inch over 96 dots, in whole numbers: 1600 pixels give 423 mm.
        // It must agree with the 96 dpi below.
        return m_width * 254 / 960;
    case PdmHeightMM:
        return m_height * 254 / 960;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // A ratio of 1 in the fixed-point scale Qt uses for fractional ratios.
        return int(devicePixelRatioFScale());
    }
    return 0;
}
