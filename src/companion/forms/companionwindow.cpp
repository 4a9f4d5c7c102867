/*
 * Runs the dialog that lets phones reach the open appraisal over the local network. The
 * constructor builds the widgets and one Service, then calls start, which puts a Server on top of
 * that service at the chosen address; stop destroys the server while the service stays for the
 * next start. Whether server_ exists is the whole running state, and showState redraws the
 * controls from it. The server's phonesChanged signal leads to showPhones, which refills the list.
 */
#include "companion/forms/companionwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "companion/qr.h"
#include "companion/server.h"
#include "companion/service.h"

namespace companion {

namespace {

// Tried first by start; if it is taken, start tries again with port 0, for which the system picks
// a free port.
constexpr quint16 kDefaultPort = 8765;

// A browser's own name out of its User-Agent, for the list.
QString browserName(const QString &agent)
{
    // The order decides the answer, because agents carry each other's names: Edge's also contains
    // Chrome and Safari, and Chrome's contains Safari. An agent with "Chrome/… Safari/… Edg/…"
    // matches "Edg" first and becomes "Edge".
    for (const char *name : {"Edg", "Firefox", "CriOS", "Chrome", "Safari"})
        if (agent.contains(QLatin1String(name))) {
            QString n = QString::fromLatin1(name);
            if (n == QLatin1String("CriOS")) n = QStringLiteral("Chrome");
            if (n == QLatin1String("Edg")) n = QStringLiteral("Edge");
            // The device is added when one is recognised: "CriOS" with "iPhone" gives "Chrome on
            // iPhone", while a desktop browser keeps its bare name.
            QString device;
            if (agent.contains(QLatin1String("iPhone")))
                device = QStringLiteral("iPhone");
            else if (agent.contains(QLatin1String("iPad")))
                device = QStringLiteral("iPad");
            else if (agent.contains(QLatin1String("Android")))
                device = QStringLiteral("Android");
            return device.isEmpty() ? n : QStringLiteral("%1 on %2").arg(n, device);
        }
    // An unknown agent is shown by its first 40 characters, to keep the column narrow.
    return agent.left(40);
}

}  // namespace

// Builds the widgets from top to bottom and starts the server as its last step. start ends in
// showState, which touches the button, the address list, the HTTPS box, the QR label and the state
// line, so a widget used there must be created before that call.
CompanionWindow::CompanionWindow(appraisals::OpenAppraisal &open, const platform::Clock &clock, bool multi,
                                 const QString &appraiser, Hooks hooks, QWidget *parent)
    : QDialog(parent), open_(open), clock_(clock)
{
    setWindowTitle(QStringLiteral("Field Companion - %1").arg(open.global));
    setObjectName(QStringLiteral("field_companion"));
    // Closing destroys the object, so code that keeps a pointer to this window needs one that
    // notices, such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Must exist before start, which hands it to each new server. The two callbacks are moved out
    // of hooks here and cannot be used from it afterwards.
    service_ = std::make_unique<Service>(
        Service::Context{open, clock, multi, appraiser, std::move(hooks.deskBusy), std::move(hooks.changed)});

    auto *outer = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("Photograph and record objects on site with a phone or tablet: connect it to the same "
                       "network as this computer and scan the code with its camera. What it adds goes "
                       "straight into the appraisal %1.")
            .arg(open.global),
        this);
    intro->setWordWrap(true);
    outer->addWidget(intro);

    auto *where = new QHBoxLayout;
    where->addWidget(new QLabel(QStringLiteral("Network:"), this));
    addresses_ = new QComboBox(this);
    addresses_->setObjectName(QStringLiteral("addresses"));
    // The label is what the user sees; the bare address travels as item data, which start reads
    // back.
    for (const Address &a : networkAddresses()) addresses_->addItem(a.label(), a.address.toString());
    // Added last, so a network address, where there is one, is the one selected at first, and the
    // list has an entry even without a network.
    addresses_->addItem(QStringLiteral("This computer only (127.0.0.1)"), QStringLiteral("127.0.0.1"));
    where->addWidget(addresses_, 1);
    https_ = new QCheckBox(QStringLiteral("HTTPS"), this);
    https_->setToolTip(
        QStringLiteral("Encrypts what the phone sends. The phone warns once about the "
                       "certificate: compare its fingerprint with the one shown here."));
    where->addWidget(https_);
    startStop_ = new QPushButton(QStringLiteral("Start"), this);
    startStop_->setObjectName(QStringLiteral("startStop"));
    where->addWidget(startStop_);
    outer->addLayout(where);

    auto *middle = new QHBoxLayout;
    qr_ = new QLabel(this);
    qr_->setObjectName(QStringLiteral("qr"));
    qr_->setFixedSize(260, 260);
    qr_->setAlignment(Qt::AlignCenter);
    qr_->setStyleSheet(QStringLiteral("background: white; border: 1px solid #c8ccd2;"));
    middle->addWidget(qr_);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Or type this address into the phone's browser:"), this));
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("address"));
    address_->setReadOnly(true);
    right->addWidget(address_);
    copy_ = new QPushButton(QStringLiteral("Copy Address"), this);
    right->addWidget(copy_, 0, Qt::AlignLeft);
    fingerprint_ = new QLabel(this);
    fingerprint_->setWordWrap(true);
    fingerprint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    right->addWidget(fingerprint_);
    auto *warning = new QLabel(
        QStringLiteral(
            "The address holds a key made for this window only: anyone who has it can add and "
            "change objects until the window closes. On a network you do not trust (a hotel, a "
            "café) what the phone sends can be read by others: use HTTPS there, or the phone's own "
            "hotspot."),
        this);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #8a4b00;"));
    right->addWidget(warning);
    right->addStretch();
    middle->addLayout(right, 1);
    outer->addLayout(middle);

    auto *connected = new QGroupBox(QStringLiteral("Phones and tablets connected"), this);
    auto *cl = new QVBoxLayout(connected);
    phones_ = new QTreeWidget(connected);
    phones_->setObjectName(QStringLiteral("phones"));
    phones_->setRootIsDecorated(false);
    phones_->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Browser"),
                              QStringLiteral("Last seen"), QStringLiteral("Requests")});
    phones_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    phones_->setMinimumHeight(90);
    cl->addWidget(phones_);
    outer->addWidget(connected);

    auto *bottom = new QHBoxLayout;
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("state"));
    bottom->addWidget(state_, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(close);
    outer->addLayout(bottom);

    // One button serves both ways; showState changes its text to match.
    connect(startStop_, &QPushButton::clicked, this, [this] {
        if (running())
            stop();
        else
            start();
    });
    connect(copy_, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(address_->text()); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    resize(720, 560);
    // Opening the window starts it, on the office network's address.
    start();
}

// Covers a window destroyed without a close event, for instance along with its parent. The child
// widgets still exist at this point, so stop may touch them, and after closeEvent there is no
// server left to end.
CompanionWindow::~CompanionWindow()
{
    stop();
}

// Holds because start resets server_ when listening fails, so a server that is not listening is
// not left behind.
bool CompanionWindow::running() const
{
    return server_ != nullptr;
}

QString CompanionWindow::url() const
{
    return server_ ? server_->url() : QString();
}

// Starts afresh with the address and HTTPS choice now on screen. The old server goes first, which
// frees its port for the new one. Returns false only when the address cannot be listened on;
// failed HTTPS gives a warning and the companion goes on without it.
bool CompanionWindow::start()
{
    stop();
    const QHostAddress address(addresses_->currentData().toString());
    server_ = std::make_unique<Server>(*service_, open_.root / "sharedfiles", clock_);
    QString fingerprint;
    if (https_->isChecked()) {
        // Comes before the server listens. An empty fingerprint is the sign of failure. The folder
        // is the user's configuration folder, not the data folder.
        fingerprint = server_->useHttps(std::filesystem::path(
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString()));
        if (fingerprint.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("HTTPS cannot be set up on this computer; the companion runs "
                                                "without it."));
            // A new server replaces the one whose HTTPS setup failed, so nothing half set up is
            // left in use. The fingerprint is empty by now, which also clears its label below.
            server_ = std::make_unique<Server>(*service_, open_.root / "sharedfiles", clock_);
        }
    }
    // The usual port when it is free, else any free one.
    if (!server_->start(address, kDefaultPort) && !server_->start(address, 0)) {
        // Reset before the message and showState, so that running() is already false and the
        // window shows the stopped state.
        server_.reset();
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The companion cannot listen on %1.").arg(address.toString()));
        showState();
        return false;
    }
    // The connection ends with the server object, so stop has nothing to disconnect.
    connect(server_.get(), &Server::phonesChanged, this, &CompanionWindow::showPhones);
    fingerprint_->setText(fingerprint.isEmpty()
                              ? QString()
                              : QStringLiteral("Certificate fingerprint (SHA-256): %1").arg(fingerprint));
    showState();
    return true;
}

// May be called at any time: with no server it just refreshes the widgets, and the two tests pass
// over widgets that are not there. The list is cleared because its rows belong to the server that
// has gone.
void CompanionWindow::stop()
{
    server_.reset();  // the token dies with it
    if (phones_) phones_->clear();
    if (qr_) showState();
}

// Rebuilds the whole list from the server's own record and does not patch single rows. showState
// follows because the count of refused requests appears in its text.
void CompanionWindow::showPhones()
{
    phones_->clear();
    if (!server_) return;
    for (const Server::Phone &p : server_->phones())
        phones_->addTopLevelItem(new QTreeWidgetItem({p.address, browserName(p.browser),
                                                      p.lastSeen.toString(QStringLiteral("hh:mm:ss")),
                                                      QString::number(p.requests)}));
    showState();
}

// Brings the controls in line with running(). The address and HTTPS choices are locked while the
// server runs, since start alone reads them and a change would have no effect until the next
// start.
void CompanionWindow::showState()
{
    const bool on = running();
    startStop_->setText(on ? QStringLiteral("Stop") : QStringLiteral("Start"));
    addresses_->setEnabled(!on);
    https_->setEnabled(!on);
    copy_->setEnabled(on);
    address_->setText(on ? server_->url() : QString());
    // Shows a long address from its beginning, not scrolled to its end.
    address_->setCursorPosition(0);
    if (on) {
        // Scaled to 250, which leaves a margin inside the fixed label of 260.
        qr_->setPixmap(QPixmap::fromImage(qrCode(server_->url(), 5).scaled(250, 250, Qt::KeepAspectRatio)));
        // The refused requests are mentioned when there are some: a count of 3 adds "3 request(s)
        // without the key were refused.", a count of 0 gives the short sentence.
        state_->setText(server_->refusedCount()
                            ? QStringLiteral("Listening on %1.  %2 request(s) without the key were refused.")
                                  .arg(addresses_->currentText())
                                  .arg(server_->refusedCount())
                            : QStringLiteral("Listening on %1.").arg(addresses_->currentText()));
    } else {
        qr_->setPixmap({});
        qr_->setText(QStringLiteral("Not started"));
        state_->setText(QStringLiteral("Nothing listens until you press Start."));
    }
}

// The server ends at once here. WA_DeleteOnClose deletes the window later, from the event loop,
// and without this call the server would go on listening until then.
void CompanionWindow::closeEvent(QCloseEvent *e)
{
    stop();
    QDialog::closeEvent(e);
}

}  // namespace companion
