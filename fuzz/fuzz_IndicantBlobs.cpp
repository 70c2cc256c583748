// Any bytes as the parameter blob of every indicator kind's setting dialog:
// the fields stay within their ranges, what a dialog writes has its layout's
// size, and reading that back writes the same bytes again.
#include "FuzzSupport.h"
#include "KelvoAnalystLua_IndicantConfigDialog.h"
#include "KelvoAnalystUi_ColorComboBox.h"
#include "KelvoAnalystUi_IDCBOLLSettingDialog.h"
#include "KelvoAnalystUi_IDCDMASettingDialog.h"
#include "KelvoAnalystUi_IDCMACDSettingDialog.h"
#include "KelvoAnalystUi_IDCMASettingDialog.h"
#include "KelvoAnalystUi_IDCROCSettingDialog.h"

#include <QApplication>
#include <QDataStream>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>
#include <vector>

namespace {

struct Kind
{
    std::unique_ptr<KelvoAnalystLua_IndicantConfigAgent> agent;
    int size;
};

// The agents of the five dialogs (HMA and LMA are the MA dialog) and their
// layouts' sizes, with the application the dialogs need.
const std::vector<Kind>& kinds()
{
    static std::vector<Kind> all;
    if (all.empty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        new QApplication(argc, argv);
        all.push_back({std::make_unique<KelvoAnalystUi_IDCMASettingDialog::Agent>(0), 135});
        all.push_back({std::make_unique<KelvoAnalystUi_IDCBOLLSettingDialog::Agent>(), 49});
        all.push_back({std::make_unique<KelvoAnalystUi_IDCMACDSettingDialog::Agent>(), 46});
        all.push_back({std::make_unique<KelvoAnalystUi_IDCDMASettingDialog::Agent>(), 46});
        all.push_back({std::make_unique<KelvoAnalystUi_IDCROCSettingDialog::Agent>(), 38});
    }
    return all;
}

QByteArray written(const KelvoAnalystLua_IndicantConfigDialog& dialog)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    dialog.writeParams(out);
    return bytes;
}

void read(KelvoAnalystLua_IndicantConfigDialog& dialog, const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    dialog.readParams(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = KelvoFuzz::bytesOf(data, size);
    for (const Kind& kind : kinds()) {
        const std::unique_ptr<KelvoAnalystLua_IndicantConfigDialog> dialog(kind.agent->create());
        read(*dialog, input);
        for (const QSpinBox* box : dialog->findChildren<QSpinBox*>())
            FUZZ_CHECK(box->value() >= box->minimum() && box->value() <= box->maximum());
        for (const KelvoAnalystUi_ColorComboBox* editor : dialog->findChildren<KelvoAnalystUi_ColorComboBox*>()) {
            const QString name = editor->findChild<QLineEdit*>()->text();
            FUZZ_CHECK(name.isEmpty() || (name.size() == 7 && name.startsWith(QLatin1Char('#'))));
        }
        const QByteArray first = written(*dialog);
        FUZZ_CHECK(first.size() == kind.size);
        read(*dialog, first);
        FUZZ_CHECK(written(*dialog) == first);
    }
    return 0;
}
