/*
 * Drives the create form and then the open form against a store freshly installed in a temporary
 * folder. The create form gets a reserved name, then an empty one, then one that needs cleaning,
 * and only the last makes an appraisal. The open form is built afterwards on the same root, so it
 * must find that appraisal beside the Sample.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "appraisals/forms/createform.h"
#include "appraisals/forms/openform.h"
#include "appraisals/list.h"
#include "platform/scripted_ui.h"
#include "store/install.h"

namespace fs = std::filesystem;

namespace {

void save(QWidget &w, const char *name)
{
    // CURAVEL_SHOTS=folder keeps a picture of the form for a person to look at.
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty()) w.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

TEST(AppraisalForms, CreateCleansRefusesAndCreates)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    platform::FixedClock clock(QDateTime::currentDateTime().addDays(1));

    appraisals::CreateForm form(root, {}, ui, clock);
    form.show();
    form.nameBox()->setText("SAMPLE2");
    // setText() does not emit editingFinished, which Qt sends on Return or loss of focus, so the
    // test emits it to trigger the name check.
    emit form.nameBox()->editingFinished();
    EXPECT_TRUE(form.nameBox()->text().isEmpty());
    EXPECT_TRUE(ui.shown("Appraisal name Sample is reserved for the sample appraisal"));

    // The refusal has just emptied the name box, so this click takes the blank-name path.
    form.createButton()->click();
    EXPECT_TRUE(ui.shown("Appraisal must have a name, try again..."));
    EXPECT_TRUE(form.created().isEmpty());

    form.nameBox()->setText("My: Appr");
    emit form.nameBox()->editingFinished();
    EXPECT_EQ(form.nameBox()->text(), "MyAppr");
    form.descriptionBox()->setText("Household contents");
    save(form, "create_form.png");
    form.createButton()->click();
    EXPECT_EQ(form.created(), "MyAppr");
    EXPECT_TRUE(ui.shown("New appraisal MyAppr created, please wait..."));
    EXPECT_TRUE(fs::exists(root / "MyAppr" / "object.dbf"));

    appraisals::OpenForm open(root, "Sample");
    // The two entries are Sample and MyAppr. The box starts on Sample, the name passed in, so
    // choosing index 0 below is a real change.
    ASSERT_EQ(open.appraisalBox()->count(), 2);
    EXPECT_EQ(open.appraisalBox()->currentData().toString(), "Sample");
    // The new appraisal was opened last: it heads the recent list.
    ASSERT_EQ(open.recentList()->count(), 2);
    EXPECT_EQ(open.recentList()->item(0)->data(Qt::UserRole).toString(), "MyAppr");
    open.show();
    save(open, "open_form.png");
    open.appraisalBox()->setCurrentIndex(0);
    open.openButton()->click();
    EXPECT_EQ(open.chosen(), "MyAppr");
}
