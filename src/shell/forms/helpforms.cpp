/*
 * Puts the built-in manual, the About box, the web site and the desktop's printer settings behind
 * named commands that addHelpCommands registers. Manual pages are markdown held as Qt resources;
 * HelpWindow reads them through manualPage, for its list titles as well as for the page on view. A
 * click in the list, a link inside a page and the help command all end in HelpWindow::showPage,
 * which keeps list, browser and page_ in step. The hooks' callbacks are asked when a command runs,
 * not when it is registered, so topic and facts are current.
 */
#include "shell/forms/helpforms.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/menus.h"

// Q_INIT_RESOURCE declares a function by name and so must be used outside any namespace, hence its
// place before shell opens.
static void initManual()
{
    Q_INIT_RESOURCE(manual);
}

namespace shell {

// The order here is the order of the rows in the help window. Each name needs its .md file under
// :/manual, or its row has an empty title and selecting it changes nothing.
QStringList manualPages()
{
    return {QStringLiteral("index"),    QStringLiteral("file"),       QStringLiteral("edit"),
            QStringLiteral("reports"),  QStringLiteral("appraisals"), QStringLiteral("setup"),
            QStringLiteral("research"), QStringLiteral("utilities"),  QStringLiteral("help"),
            QStringLiteral("objects")};
}

QString manualPage(const QString &name)
{
    initManual();
    QFile f(QStringLiteral(":/manual/%1.md").arg(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

HelpWindow::HelpWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Curavel Appraiser Help"));
    setModal(false);
    auto *lay = new QHBoxLayout(this);
    pages_ = new QListWidget(this);
    pages_->setFixedWidth(230);
    for (const QString &p : manualPages()) {
        const QString text = manualPage(p);
        // The row's title is the page's first line without its # marks: "# File menu" gives "File
        // menu". Each page must therefore start with its heading.
        auto *item = new QListWidgetItem(
            text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('#')).trimmed(), pages_);
        item->setData(Qt::UserRole, p);
    }
    lay->addWidget(pages_);
    browser_ = new QTextBrowser(this);
    // The browser must not follow links itself; it still emits anchorClicked, and the handler
    // below decides.
    browser_->setOpenLinks(false);
    lay->addWidget(browser_, 1);
    connect(pages_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showPage(pages_->item(row)->data(Qt::UserRole).toString());
    });
    // Links between pages stay in the window; web links go to the browser.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // "../reports.md" has no scheme; its last part "reports.md" loses three characters and
        // names the page "reports". A link with another scheme does nothing.
        if (url.scheme().isEmpty() && url.path().endsWith(QLatin1String(".md")))
            showPage(url.path().section(QLatin1Char('/'), -1).chopped(3));
        else if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(url);
    });
    resize(900, 640);
    showPage(QStringLiteral("index"));
}

void HelpWindow::showPage(const QString &name)
{
    const QString text = manualPage(name);
    // An unknown name leaves the text, the selected row and page_ as they were.
    if (text.isEmpty()) return;
    page_ = name;
    browser_->setMarkdown(text);
    // setCurrentRow would emit currentRowChanged, whose handler calls showPage again; the list
    // stays quiet until this returns.
    const QSignalBlocker quiet(pages_);
    for (int i = 0; i < pages_->count(); ++i)
        if (pages_->item(i)->data(Qt::UserRole).toString() == name) pages_->setCurrentRow(i);
}

namespace {

const char *const kLicences =
    "Curavel Appraiser is built with these libraries, each under its own licence:\n"
    "  Qt 6 (Core, Gui, Widgets, PrintSupport, Network, Multimedia) - GNU LGPL version 3\n"
    "  libzip - BSD 3-clause licence\n"
    "  zlib (through libzip) - zlib licence\n"
    "  libsodium - ISC licence\n"
    "  libcsv - GNU LGPL version 2.1 or later\n"
    "  SQLite (benchmarks only) - public domain\n"
    "  Liberation fonts (report faces) - SIL Open Font License 1.1\n"
    "  The English word list of the spell checker - from Debian's wamerican (public domain word lists)\n";

}  // namespace

AboutDialog::AboutDialog(const AboutFacts &f, platform::Ui &ui, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Curavel Appraiser Edition"));
    QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96;
    // Both values go in through one arg call, so a "%2" inside a company or appraiser name is not
    // taken for a placeholder.
    text_ = QStringLiteral("Curavel Appraiser Edition\nVersion %1, built %2\n\n").arg(f.version, f.built) +
            QStringLiteral("Licensed to %1\n%2\n").arg(f.appraiser, f.company) +
            (f.multiUser ? QStringLiteral("Multi-User enabled\n") : QString()) +
            QStringLiteral("Screen resolution: %1 dots per inch\n\n").arg(qRound(dpi)) +
            QString::fromLatin1(kLicences);
    auto *lay = new QVBoxLayout(this);
    auto *label = new QLabel(text_, this);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(label);
    auto *row = new QHBoxLayout;
    auto *font = new QPushButton(QStringLiteral("Show Font Setting"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    row->addWidget(font);
    row->addStretch();
    row->addWidget(close);
    lay->addLayout(row);
    // ui is held by reference, so it must outlive the dialog.
    connect(font, &QPushButton::clicked, this, [&ui, dpi] {
        // 96 dpi or less gives 1, 120 gives 1 + 24/96 = 1.25, and 144 gives 1.5.
        const double factor = dpi <= 96 ? 1 : 1 + (dpi - 96) / 96;
        ui.message({QStringLiteral("The DPI 'font factor' is: ") + QString::number(factor),
                    QStringLiteral("Font Factor"), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString AboutDialog::text() const
{
    return text_;
}

// Each command keeps its own copy of the hooks, so the caller's may go, but what ui points to must
// be set and last as long as the commands.
void addHelpCommands(CommandRegistry &commands, const HelpHooks &hooks)
{
    auto parent = [hooks]() -> QWidget * { return hooks.parent ? hooks.parent() : nullptr; };
    commands.add(QStringLiteral("help"), [hooks, parent] {
        // One window serves every call. Closing deletes it, which empties the QPointer, and the
        // next call builds a new one.
        static QPointer<HelpWindow> window;
        if (!window) {
            window = new HelpWindow(parent());
            window->setAttribute(Qt::WA_DeleteOnClose);
        }
        const QString topic = hooks.topic ? hooks.topic() : QString();
        window->showPage(topic.isEmpty() ? QStringLiteral("index") : topic);
        window->show();
        window->raise();
        window->activateWindow();
    });
    commands.add(QStringLiteral("about"), [hooks, parent] {
        AboutDialog d(hooks.about ? hooks.about() : AboutFacts{}, *hooks.ui, parent());
        d.exec();
    });
    commands.add(QStringLiteral("colweb"), [hooks] {
        // The address is a setting ("web/site"), so an office may point it elsewhere.
        const QString site =
            QSettings()
                .value(QStringLiteral("web/site"), QStringLiteral("https://www.curavel.com/"))
                .toString();
        const QUrl url(site, QUrl::StrictMode);
        // Tested left to right: the desktop is asked only for a valid http or https address, and a
        // failure at any step ends in the same message.
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
            !QDesktopServices::openUrl(url))
            hooks.ui->message({QStringLiteral("The web site %1 could not be opened in a browser.").arg(site),
                               QStringLiteral("Visit Web Site"), platform::Icon::Information,
                               platform::Buttons::Ok, 0, 0});
    });
    commands.add(QStringLiteral("printers"), [hooks] {
        // The desktop's printer settings where one is installed.
        for (const char *tool : {"system-config-printer", "gnome-control-center", "kcmshell6", "kcmshell5"}) {
            // Tools are tried in the order listed. One that is missing or fails to start gives way
            // to the next, and the message appears only when none has started.
            const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            if (exe.isEmpty()) continue;
            QStringList args;
            if (std::string_view(tool) == "gnome-control-center") args << QStringLiteral("printers");
            // rfind at position 0 is a prefix test, so both kcmshell versions get the module name.
            if (std::string_view(tool).rfind("kcmshell", 0) == 0)
                args << QStringLiteral("kcm_printer_manager");
            if (QProcess::startDetached(exe, args)) return;
        }
        hooks.ui->message(
            {QStringLiteral("No printer settings program is installed on this computer. Printers are set up "
                            "in your desktop's Settings under Printers, or in a web browser at "
                            "http://localhost:631 when the CUPS printing service is running."),
             QStringLiteral("Devices and Printers"), platform::Icon::Information, platform::Buttons::Ok, 0,
             0});
    });
}

}  // namespace shell
