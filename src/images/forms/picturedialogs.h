// The picture chooser (opens with thumbnails of the folder's pictures) and the
// picture viewer.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace images {

class PictureDialog : public QDialog {
    Q_OBJECT
public:
    PictureDialog(const QString &title, const QString &folder, const QString &button,
                  QWidget *parent = nullptr);
    QString chosen() const { return chosen_; }
    void showFolder(const QString &folder);
    QListWidget *list() const { return list_; }

    static std::optional<QString> choose(QWidget *parent, const QString &title, const QString &folder,
                                         const QString &button);

private:
    void loadSomeThumbnails();
    void pick();
    QLineEdit *path_;
    QListWidget *list_;
    QLabel *preview_;
    QLabel *info_;
    QTimer *loader_;
    QString folder_;
    QString chosen_;
    int nextThumbnail_ = 0;
};

// The whole picture in a window of its own, growing with the window; a click closes it.
class PictureViewer : public QDialog {
    Q_OBJECT
public:
    PictureViewer(const QString &path, const QString &caption, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void fit();
    QString path_;
    QLabel *label_;
    QTimer *refit_;
};

}  // namespace images
