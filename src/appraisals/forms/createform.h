// "Create a new appraisal": a short name, a description, the existing names for
// reference, and the choice to create or not.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "appraisals/create.h"
#include "platform/ui.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace appraisals {

class CreateForm : public QDialog {
    Q_OBJECT
public:
    CreateForm(std::filesystem::path root, CreateOptions options, platform::Ui &ui,
               const platform::Clock &clock, QWidget *parent = nullptr);

    // The appraisal made, empty when none was.
    QString created() const { return created_; }
    // What makes the appraisal once the name passed its checks (createAppraisal
    // unless set), and the window's title: a prospect's appraisal is made so.
    using Creator = std::function<xbase::Status(const std::filesystem::path &, const QString &,
                                                const CreateOptions &, const platform::Clock &)>;
    void setCreator(const QString &title, Creator creator);

    QLineEdit *nameBox() const { return name_; }
    QLineEdit *descriptionBox() const { return description_; }
    QPushButton *createButton() const { return create_; }
    QPushButton *cancelButton() const { return cancel_; }

protected:
    void reject() override;

private:
    void nameLeft();
    void createPressed();

    std::filesystem::path root_;
    CreateOptions options_;
    platform::Ui &ui_;
    const platform::Clock &clock_;
    QStringList registered_;
    QString created_;
    Creator creator_;
    QLineEdit *name_;
    QLineEdit *description_;
    QListWidget *existing_;
    QPushButton *create_;
    QPushButton *cancel_;
};

}  // namespace appraisals
