/*
 * Builds the workspace window: a row of flat buttons above a stack holding one page per button,
 * both filled in a single pass over the page list. A page's position in that list is its number
 * everywhere: in the constructor's branches, in showPage and in the stack. Pages that can hold
 * unsaved work are also kept as members, because showPage saves them when they are left and
 * closeEvent saves them again when the window closes. Pages don't run wider commands themselves;
 * these leave the form through commandRequested. The appraisal and the ui are held by reference,
 * so both must outlive the window.
 */
#include "workspace/forms/workspaceform.h"

#include "research/forms/researchforms.h"

#include "reports/builtin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "images/forms/attachpage.h"
#include "images/forms/imagepages.h"
#include "images/forms/imagetools.h"
#include "library/forms/librarypages.h"
#include "objects/forms/groupingspage.h"
#include "objects/forms/objectspage.h"
#include "reports/forms/documentpages.h"
#include "reports/forms/reportpages.h"
#include "store/record.h"
#include "workspace/forms/clientpage.h"
#include "workspace/forms/qualitypage.h"
#include "workspace/forms/setuppage.h"
#include "workspace/workspace.h"

namespace workspace {

WorkspaceForm::WorkspaceForm(appraisals::OpenAppraisal &open, const QString &appraiser,
                             const std::filesystem::path &root, platform::Ui &ui, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // This preference only affects the page list fetched below; it is read once, while the form is
    // built.
    const bool items = store::firstRecordFlag(open.table("preferences"), "p_itm_obj");
    setWindowTitle(caption(appraiser, open.global, false));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The starting size, which is also the lower bound when the size is fixed at the end of the
    // constructor.
    resize(1018, 678);
    // Editable boxes take the focus colour while they have the focus, white otherwise.
    setStyleSheet(
        QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QDateEdit:focus, QComboBox:focus:editable "
                       "{ background: rgb(208,241,249); }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(3);
    stack_ = new QStackedWidget(this);
    const auto list = pages(items);
    // The glossary's and the artist/maker page's "Search ... also" boxes, shared.
    auto searchAreas = std::make_shared<library::SearchAreas>();
    // The branches test the position in the list, so reordering the list means renumbering them
    // here, in showPage and in the showPage(1) and showPage(10) links below. The order of the
    // branches themselves doesn't matter: 8 is tested before 6, yet each page still lands at its
    // own number.
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto *b = new QPushButton(list[i].button, this);
        b->setFlat(true);
        buttons_.push_back(b);
        bar->addWidget(b);
        // The index is captured by value, so each button keeps its own number after the loop has
        // moved on.
        connect(b, &QPushButton::clicked, this, [this, i] { showPage(int(i)); });
        QWidget *page = nullptr;
        if (i == 0) {
            auto *client = new ClientPage(open.table("customer"), open.table("todo"), stack_);
            connect(client, &ClientPage::commandRequested, this, &WorkspaceForm::commandRequested);
            page = client;
        } else if (i == 1) {
            page = new SetupPage(open, root, ui, stack_);
        } else if (i == 2) {
            // Kept as a member so that edits can be saved when the user leaves the page, before
            // the Objects page reloads.
            groupings_ = new objects::GroupingsPage(open, ui, stack_);
            page = groupings_;
        } else if (i == 3) {
            // Multi-user appraisals are opened shared.
            xbase::Table *object = open.table("object");
            // Without an object table the page is opened as single-user.
            const bool multi = object && object->mode() == xbase::OpenMode::Shared;
            objects_ = new objects::ObjectsPage(open, appraiser, multi, ui, clock_, stack_);
            // The report and search callbacks run long after the constructor has returned. They
            // hold the appraisal by reference but copy the appraiser's name, whose reference
            // parameter need not live that long.
            objects_->setReport([&open] { return reports::singleObjectReport(open); });
            objects_->setSearch([&open, appraiser, &ui](xbase::Table &objects, QWidget *parent) {
                return research::searchObjects(objects, open, appraiser, ui, parent);
            });
            // "-FILTER SET" in the caption while a filter narrows the objects.
            connect(objects_, &objects::ObjectsPage::filterChanged, this, [this, appraiser, &open](bool set) {
                setWindowTitle(caption(appraiser, open.global, set));
            });
            // A filter may already be set by the time the page is constructed, before the signal
            // was connected, so the caption is brought up to date by hand once.
            if (objects_->filterShown()) setWindowTitle(caption(appraiser, open.global, true));
            page = objects_;
        } else if (i == 4) {
            page = new images::ImageManagerPage(open, ui, appraiser, stack_);
        } else if (i == 5) {
            auto *more = new images::MoreImagesPage(open, "appraisalimages", ui, appraiser, stack_);
            more->setReport([&open](const QDate &date) { return reports::moreImagesReport(open, date); });
            page = more;
        } else if (i == 8) {
            // The addendum documents and the addendum pictures.
            auto *tabs = new QTabWidget(stack_);
            // Only the tab widget goes into the stack, so both tabs share page number 8. The
            // documents page is remembered separately because showPage and closeEvent save it.
            addendumDocs_ =
                new reports::DocumentsPage(open, root, reports::DocumentsPage::Kind::Addendum, ui, tabs);
            // The same searchAreas object goes to the cover documents page as well, so the two
            // pages work on one set of boxes; the shared pointer lets either of them hold on to
            // it.
            library::decorateDocumentsPage(*addendumDocs_, open, root, ui, true, searchAreas);
            tabs->addTab(addendumDocs_, QStringLiteral("Addendum Documents"));
            tabs->addTab(new images::MoreImagesPage(open, "addendumimages", ui, appraiser, tabs),
                         QStringLiteral("Addendum Images"));
            page = tabs;
        } else if (i == 6) {
            coverDocs_ =
                new reports::DocumentsPage(open, root, reports::DocumentsPage::Kind::Cover, ui, stack_);
            library::decorateDocumentsPage(*coverDocs_, open, root, ui, false, searchAreas);
            page = coverDocs_;
        } else if (i == 10) {
            auto *settings = new reports::ReportSettingsPage(open, ui, stack_);
            // Going through showPage rather than the stack keeps the button colours right and runs
            // the saves and the reload.
            connect(settings, &reports::ReportSettingsPage::setupRequested, this, [this] { showPage(1); });
            page = settings;
        } else if (i == 11) {
            auto *create = new reports::CreateReportPage(open, root, ui, stack_);
            connect(create, &reports::CreateReportPage::settingsRequested, this, [this] { showPage(10); });
            // A finished report is turned into a command for the program, so this form needs no
            // knowledge of the reminder itself.
            connect(create, &reports::CreateReportPage::reportRan, this,
                    [this] { emit commandRequested(QStringLiteral("backup_reminder_restart")); });
            page = create;
        } else if (i == 7) {
            // The image location is taken from the first preferences record at the time the form
            // is built.
            page =
                new images::AttachPage(open.table("attach"), ui,
                                       store::firstRecordText(open.table("preferences"), "img_loc"), stack_);
        } else if (i == 9) {
            page = new QualityPage(open, appraiser, ui, clock_, stack_);
        } else {
            // A list entry beyond number 11 still gets a page, so button numbers and stack numbers
            // stay in step.
            auto *placeholder =
                new QLabel(QStringLiteral("%1\n\nThis page is not available yet in this version of Curavel.")
                               .arg(list[i].title),
                           stack_);
            placeholder->setAlignment(Qt::AlignCenter);
            page = placeholder;
        }
        // Exactly one widget is added per pass, which is what makes the stack index equal the
        // button index.
        stack_->addWidget(page);
    }
    // The stretch pushes Timer and Close to the right edge. Neither is put in buttons_, so
    // showPage doesn't restyle them.
    bar->addStretch();
    auto *timer = new QPushButton(QStringLiteral("Timer"), this);
    timer->setObjectName(QStringLiteral("timer"));
    timer->setStyleSheet(QStringLiteral("padding: 2px 6px"));
    timer->setToolTip(QStringLiteral("Click here to open the timer"));
    connect(timer, &QPushButton::clicked, this, [this] { emit commandRequested(QStringLiteral("timer")); });
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    bar->addWidget(timer);
    bar->addWidget(close);
    close->setStyleSheet(QStringLiteral("padding: 2px 6px"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(bar);
    layout->addWidget(stack_, 1);
    // The stack already made its first page current when it was added, so this call triggers no
    // save or reload; it is needed to colour the first button.
    showPage(0);
    // Resizable (the layouts stretch every control) only when the company asks
    // for it; otherwise the window keeps its size.
    xbase::Table *company = open.table("company");
    const bool resizable = store::firstRecordFlag(company, "resize");
    // This has to come after the pages are in the layout, since adjustSize works from their size
    // hints. Each dimension is raised separately to the minimum: a result of 1100 by 650 is fixed
    // at 1100 by 678.
    if (!resizable) {
        adjustSize();
        setFixedSize(size().expandedTo(QSize(1018, 678)));
    }
}

void WorkspaceForm::showPage(int index)
{
    // The chosen page's caption in blue and bold; the others black.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setStyleSheet(
            int(i) == index ? QStringLiteral("color: rgb(0,0,255); font-weight: bold; padding: 2px 1px")
                            : QStringLiteral("color: black; font-weight: normal; padding: 2px 1px"));
    // Leaving a page saves what it holds open; the Objects page re-reads the groupings.
    const int was = stack_->currentIndex();
    // The saves come before the reload and the switch. Going from page 2 to page 3, the groupings
    // are written first and only then does the Objects page read them again. Choosing the page
    // already shown saves and reloads nothing, since each test compares the old number with the
    // new one.
    if (was == 3 && index != 3 && objects_) objects_->saveIfEditing();
    if (was == 2 && index != 2 && groupings_) groupings_->saveAll();
    if (was == 6 && index != 6 && coverDocs_) coverDocs_->saveAll();
    if (was == 8 && index != 8 && addendumDocs_) addendumDocs_->saveAll();
    if (index == 3 && was != 3 && objects_) objects_->reload();
    stack_->setCurrentIndex(index);
}

// Saves whichever of the pages exist, whatever page is showing, and then lets the base class
// handle the event. The Close button arrives here too, because it calls QWidget::close.
void WorkspaceForm::closeEvent(QCloseEvent *e)
{
    // An object being added or edited is saved, never lost.
    if (objects_) objects_->saveIfEditing();
    if (groupings_) groupings_->saveAll();
    if (coverDocs_) coverDocs_->saveAll();
    if (addendumDocs_) addendumDocs_->saveAll();
    QWidget::closeEvent(e);
}

int WorkspaceForm::currentPage() const
{
    // The number is the one showPage takes, counted from 0.
    return stack_->currentIndex();
}

}  // namespace workspace
