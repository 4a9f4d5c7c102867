// The Client Info page: the client record of the current appraisal, each box
// written back to the record when it is left.
#pragma once

#include <QWidget>
#include <map>
#include <string>

class QLabel;

namespace xbase {
class Table;
}

namespace workspace {

class ClientPage : public QWidget {
    Q_OBJECT
public:
    // customer and todo: the open appraisal's tables (either may be null).
    ClientPage(xbase::Table *customer, xbase::Table *todo, QWidget *parent = nullptr);
    QWidget *field(const std::string &name) const { return fields_.at(name); }
    // Writes one field's widget back to the record; false when refused.
    bool commit(const std::string &name);
    QString todoText() const;

signals:
    // A command of the program the page's buttons start ("copytonewappraisal").
    void commandRequested(const QString &command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    xbase::Table *customer_;
    std::map<std::string, QWidget *> fields_;
    QLabel *todo_;
};

}  // namespace workspace
