// "Add Other Contacts": nine tabs of people and places tied to the appraisal
// (attorneys, shipper, estate, donation, damage claim, insurance, divorce, other
// location), kept in the client record.
#pragma once

#include <QTabWidget>
#include <map>
#include <string>

namespace xbase {
class Table;
}

namespace workspace {

class ContactsPage : public QTabWidget {
    Q_OBJECT
public:
    explicit ContactsPage(xbase::Table *customer, QWidget *parent = nullptr);
    QWidget *field(const std::string &name) const { return fields_.at(name); }
    bool commit(const std::string &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    xbase::Table *customer_;
    std::map<std::string, QWidget *> fields_;
};

}  // namespace workspace
