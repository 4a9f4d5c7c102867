// Help: the manual that ships with the program (one page per menu, shown in a
// help window), the About box, the web site and the printer settings.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/ui.h"
#include "shell/appraisalhooks.h"

class QListWidget;
class QTextBrowser;

namespace shell {

class CommandRegistry;

// The manual's pages (resource names without ".md"), index first.
QStringList manualPages();
// A page's markdown text; empty when there is no such page.
QString manualPage(const QString &name);

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);
    void showPage(const QString &name);
    QString page() const { return page_; }
    QTextBrowser *browser() const { return browser_; }

private:
    QListWidget *pages_;
    QTextBrowser *browser_;
    QString page_;
};

struct AboutFacts {
    QString version, built;
    QString appraiser, company;
    bool multiUser = false;
};
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const AboutFacts &facts, platform::Ui &ui, QWidget *parent = nullptr);
    QString text() const;

private:
    QString text_;
};

// The program's appraisal hooks (ui, parent) and the help's own.
struct HelpHooks : AppraisalHooks {
    std::function<QString()> topic;  // the manual page for where the user is ("objects", ...)
    std::function<AboutFacts()> about;
};
// help, colweb, about, printers.
void addHelpCommands(CommandRegistry &commands, const HelpHooks &hooks);

}  // namespace shell
