/*
 * Turns the command line into the centre's settings, or into a message to show in their place. The
 * settings come in already filled with defaults, and an option that is not given leaves its
 * default alone. parse() checks the syntax first, then answers a call for help, then runs the
 * values through the read helpers, which share one pattern: true when the option is absent or
 * good, false with the message filled in when it is bad. Numbers, the update offer and the
 * switches reach the settings only after every check has passed.
 */
#include "KelvoDemo_Options.h"

#include "KelvoDemo_Accounts.h"
#include "KelvoDemo_Centre.h"

#include <QCommandLineParser>

namespace {

// Both limits are allowed values. An absent option counts as success and leaves *value as it was,
// so the caller loads the default into it beforehand. A refused value leaves it alone too.
bool readNumber(const QCommandLineParser& parser, const QString& name, int low, int high, int* value, QString* message)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok, 10);
    // Base 10 is fixed, so 0x50 fails to convert just as a word does. For --interval 5 the limits
    // 10 and 60000 go into the message together with the text as typed.
    if (!ok || number < low || number > high) {
        *message = QStringLiteral("--%1 takes a number from %2 to %3, not \"%4\"")
                       .arg(name)
                       .arg(low)
                       .arg(high)
                       .arg(parser.value(name));
        return false;
    }
    *value = number;
    return true;
}

// The trade answers an option names: all, or some of the answered requests.
bool readAnswerKinds(const QCommandLineParser& parser, const QString& name, QStringList* kinds, QString* message)
{
    if (!parser.isSet(name))
        return true;
    const QStringList known = KelvoDemo_Centre::answeredRequests();
    const QString value = parser.value(name);
    // The word all counts only as the whole value; inside a list it is looked up like any other
    // kind. The split keeps empty items, so an empty value or a trailing comma gives an empty
    // kind, which is looked up as well. *kinds is set only after the whole list has passed.
    const QStringList named = value == QLatin1String("all") ? known : value.split(QLatin1Char(','));
    for (const QString& kind : named) {
        if (!known.contains(kind)) {
            *message = QStringLiteral("--%1 takes all or some of %2, not \"%3\"")
                           .arg(name, known.join(QLatin1Char(',')), kind);
            return false;
        }
    }
    *kinds = named;
    return true;
}

// The requests to drop: kinds of the answered requests, each with how many
// of the next ones (1 unless ":<n>" follows).
bool readDrops(const QCommandLineParser& parser, QMap<QString, int>* drops, QString* message)
{
    if (!parser.isSet(QStringLiteral("drop-requests")))
        return true;
    const QStringList known = KelvoDemo_Centre::droppableRequests();
    QMap<QString, int> named;
    for (const QString& item : parser.value(QStringLiteral("drop-requests")).split(QLatin1Char(','))) {
        const QString kind = item.section(QLatin1Char(':'), 0, 0);
        // Starts true because toInt() runs, and sets it, only when the item has a colon.
        bool ok = true;
        // The count is everything after the first colon: add_order:3 gives 3 and plain add_order
        // gives 1, while add_order: and add_order:2:3 fail to convert and are refused.
        const int count = item.contains(QLatin1Char(':')) ? item.section(QLatin1Char(':'), 1).toInt(&ok, 10) : 1;
        if (!known.contains(kind) || !ok || count < 1 || count > 1000) {
            *message = QStringLiteral("--drop-requests takes kinds of %1, each with :<n> from 1 to 1000 or "
                                      "without, not \"%2\"")
                           .arg(known.join(QLatin1Char(',')), item);
            return false;
        }
        // A kind named twice keeps its last count, not the sum: add_order:2,add_order:5 drops 5.
        named.insert(kind, count);
    }
    *drops = named;
    return true;
}

} // namespace

// The defaults shown are those of the settings passed in, so the text must be made before any
// option is applied to them.
QString KelvoDemo_Options::helpText(const KelvoDemo_Settings& settings)
{
    // Each arg() call fills the lowest markers still open, so the calls below follow the marker
    // numbers and not the places in the text: %8 and %9 stand near the top but are filled after
    // %7. A further value takes %15 and goes last. The kinds of requests are typed into the text,
    // while the helpers check against the lists of KelvoDemo_Centre, so a change there needs one
    // here.
    return QStringLiteral("Usage: KelvoDemoCentre [options]\n"
                          "\n"
                          "A demonstration centre on 127.0.0.1 for KelvoAnalyst: login, quote, chart-data,\n"
                          "trade and web servers with three markets whose quotes walk at random.\n"
                          "It stands in for a real centre on this machine only.\n"
                          "\n"
                          "Accounts: %1 / %2, the simulation (test) user %8 / %9, who sees no payment\n"
                          "button and gets the simulation half of the user centre, and the visitor %3.\n"
                          "The title buttons' pages on the web server say whether their login token is valid.\n"
                          "Registration takes any new 11-digit number with the check code %10\n"
                          "(no SMS is sent); registered accounts last as long as the centre runs.\n"
                          "The quote and chart-data servers keep their ports across restarts, so a\n"
                          "program still logged in finds them again.\n"
                          "SIGTERM or SIGINT (Ctrl+C) stops the centre.\n"
                          "\n"
                          "Options:\n"
                          "  --login-port <port>   login server (default %4, the build's loginPort)\n"
                          "  --register-port <port> registration server (default %11, the build's registerPort)\n"
                          "  --trade-port <port>   trade server named by the published server list (default %5)\n"
                          "  --quote-port <port>   quote server, announced at login (default %12)\n"
                          "  --chart-port <port>   chart-data server, announced at login (default %13)\n"
                          "  --web-port <port>     web server of the build's trade list and update (default %6)\n"
                          "  --interval <ms>       one round of quotes this often (default %7)\n"
                          "  --hkstock             the HK-stock path: login file, subscription by id, chart\n"
                          "                        data in blocks and chart databases (on when the build's\n"
                          "                        configuration sets F_USE_HKSTOCK_INTERFACE)\n"
                          "  --update <offer>      the update description: none (the build's own version,\n"
                          "                        default), newer (one version more, with a package of\n"
                          "                        plain bytes to download) or forced (newer, and the build\n"
                          "                        may no longer log in)\n"
                          "  --swallow-answers <kinds> carry out the trade requests of these kinds but drop\n"
                          "                        their answers, as a link that loses them: all, or some\n"
                          "                        of add_order,del_order,update_position,delivery\n"
                          "  --hold-answers <kinds> carry out the trade requests of these kinds but send\n"
                          "                        their answers late; the answers their connection is\n"
                          "                        due meanwhile wait behind them, as one connection\n"
                          "                        answers in order (the same kinds as --swallow-answers)\n"
                          "  --answer-delay <s>    how late a held answer goes out (default %14)\n"
                          "  --queries-first       the answers due while one is held (the account's, the\n"
                          "                        listings', other kinds) go at once, as a centre that\n"
                          "                        answers queries at once and orders once matched\n"
                          "  --drop-requests <kind>[:<n>],... drop the next n (default 1) trade requests of\n"
                          "                        each kind named (the kinds of --swallow-answers and\n"
                          "                        load_userinfo) unread: not carried out, never\n"
                          "                        answered, the connection kept, as a centre that\n"
                          "                        loses them\n"
                          "  -h, --help            this text\n"
                          "Port 0 takes a free port.\n")
        .arg(KelvoDemo_Accounts::kDemoUser, KelvoDemo_Accounts::kDemoPassword,
             settings.visitorName.isEmpty() ? QStringLiteral("(none)") : settings.visitorName)
        .arg(settings.loginPort)
        .arg(settings.tradePort)
        .arg(settings.webPort)
        .arg(settings.quoteIntervalMs)
        .arg(KelvoDemo_Accounts::kSimulationUser, KelvoDemo_Accounts::kSimulationPassword)
        .arg(KelvoDemo_Accounts::kCheckCode)
        .arg(settings.registerPort)
        .arg(settings.quotePort)
        .arg(settings.chartPort)
        .arg(settings.answerDelaySecs);
}

KelvoDemo_Options::Outcome KelvoDemo_Options::parse(const QStringList& arguments, KelvoDemo_Settings* settings,
                                                    QString* message)
{
    QCommandLineParser parser;
    // Lets -login-port be read as --login-port instead of as a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An entry with a third string takes a value; the others are plain switches. The help shown to
    // the user comes from helpText(), so a new option needs an entry here and a passage there.
    parser.addOptions({
        {{"h", "help"}, "help"},
        {"login-port", "login port", "port"},
        {"register-port", "registration port", "port"},
        {"trade-port", "trade port", "port"},
        {"quote-port", "quote port", "port"},
        {"chart-port", "chart-data port", "port"},
        {"web-port", "web port", "port"},
        {"interval", "quote interval", "ms"},
        {"hkstock", "HK-stock path"},
        {"update", "update offer", "offer"},
        {"swallow-answers", "trade answers dropped", "kinds"},
        {"hold-answers", "trade answers sent late", "kinds"},
        {"answer-delay", "how late held answers go", "s"},
        {"queries-first", "answers due while one is held go at once"},
        {"drop-requests", "trade requests dropped unread", "kinds"},
    });
    // parse() reports a bad option by its result, where process() would end the program. It takes
    // the first argument as the program's name and skips it, so the list must start with one.
    if (!parser.parse(arguments)) {
        *message = parser.errorText() + QStringLiteral("\nTry --help.");
        return Error;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument \"%1\"\nTry --help.").arg(parser.positionalArguments().first());
        return Error;
    }
    // Help comes after the syntax checks but before the values are read: --help with an unknown
    // option is an error, --help with --login-port 99999 still shows the help.
    if (parser.isSet("help")) {
        *message = helpText(*settings);
        return Help;
    }
    // The values are read as int so that the range check sees the full number: 70000 cut to 16
    // bits first would pass as port 4464.
    int login = settings->loginPort;
    int registration = settings->registerPort;
    int trade = settings->tradePort;
    int quote = settings->quotePort;
    int chart = settings->chartPort;
    int web = settings->webPort;
    int interval = settings->quoteIntervalMs;
    int answerDelay = settings->answerDelaySecs;
    // The first failure ends the chain, so the message tells of that option alone. The last three
    // helpers write straight into the settings, so after an Error some of these lists may already
    // be replaced, while the numbers are not.
    if (!readNumber(parser, "login-port", 0, 65535, &login, message)
        || !readNumber(parser, "register-port", 0, 65535, &registration, message)
        || !readNumber(parser, "trade-port", 0, 65535, &trade, message)
        || !readNumber(parser, "quote-port", 0, 65535, &quote, message)
        || !readNumber(parser, "chart-port", 0, 65535, &chart, message)
        || !readNumber(parser, "web-port", 0, 65535, &web, message)
        || !readNumber(parser, "interval", 10, 60000, &interval, message)
        || !readNumber(parser, "answer-delay", 0, 3600, &answerDelay, message)
        || !readAnswerKinds(parser, QStringLiteral("swallow-answers"), &settings->swallowedAnswers, message)
        || !readAnswerKinds(parser, QStringLiteral("hold-answers"), &settings->heldAnswers, message)
        || !readDrops(parser, &settings->droppedRequests, message))
        return Error;
    const QStringList offers{QStringLiteral("none"), QStringLiteral("newer"), QStringLiteral("forced")};
    // The position in the list becomes the UpdateOffer value, so the words must stand in the order
    // of that enum. An unknown word gives -1, which the next check catches.
    const int offer = parser.isSet("update") ? offers.indexOf(parser.value("update")) : int(settings->update);
    if (offer < 0) {
        *message = QStringLiteral("--update takes none, newer or forced, not \"%1\"").arg(parser.value("update"));
        return Error;
    }
    // Nothing can fail from here on. The ports were checked against 0 to 65535, so the casts to
    // quint16 lose nothing.
    settings->update = KelvoDemo_Settings::UpdateOffer(offer);
    settings->loginPort = quint16(login);
    settings->registerPort = quint16(registration);
    settings->tradePort = quint16(trade);
    settings->quotePort = quint16(quote);
    settings->chartPort = quint16(chart);
    settings->webPort = quint16(web);
    settings->quoteIntervalMs = interval;
    settings->answerDelaySecs = answerDelay;
    // The switches can only turn a setting on; without them the value that came in stays.
    if (parser.isSet("hkstock"))
        settings->hkStock = true;
    if (parser.isSet("queries-first"))
        settings->queriesFirst = true;
    return Run;
}
