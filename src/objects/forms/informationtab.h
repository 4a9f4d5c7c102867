// The Objects page's "Object Information" and "Object Flex Fields" tabs: the
// object's identity, groupings, name, descriptive fields, quantity, weight,
// values and main picture; the eight flex fields. Their boxes are bound to
// the object's fields through the page's FieldBindings; what only the page
// knows (whether the object may change, the pictures tab) comes as hooks.
#pragma once

#include <QScrollArea>
#include <functional>
#include <string>

#include "objects/objects.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace appraisals {
class OpenAppraisal;
}
namespace images {
class PictureSlot;
}

namespace objects {

class FieldBindings;

class InformationTab : public QScrollArea {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> releaseFilter;                                // the red filter note clicked
        std::function<void(const std::string &field, QPoint at)> autotext;  // a caption clicked
        // "Name from...": the name box filled from a field (empty: cleared); false when the object may not
        // change.
        std::function<bool(QLineEdit *name, const QString &field)> nameFrom;
        std::function<void(Level, bool)> lock;            // a grouping's Lock box
        std::function<void()> attachPicture;              // "Add Picture"
        std::function<void(const QString &)> attachPath;  // a picture dropped on the slot
        std::function<void()> showPictures;               // the slot clicked
    };
    InformationTab(appraisals::OpenAppraisal &open, FieldBindings &bound, bool useNumber, bool multi,
                   Hooks hooks, QWidget *parent = nullptr);

    QLabel *filterLabel() const { return filterLabel_; }
    QComboBox *level(Level l) const { return levels_[int(l)]; }
    QCheckBox *lock(Level l) const { return locks_[int(l)]; }
    QWidget *levelRow(Level l) const { return levelRows_[int(l)]; }
    QLabel *levelCaption(Level l) const { return levelCaptions_[int(l)]; }
    QWidget *valueEach(int i) const { return valueEach_[i]; }
    QLabel *valueCaption(int i) const { return valueCaption_[i]; }
    QWidget *valueRow(int i) const { return valueRow_[i]; }
    QLabel *restriction() const { return restriction_; }
    QLabel *setNote() const { return setNote_; }
    QLabel *quantityNote() const { return quantityNote_; }
    QLabel *lastSpell() const { return lastSpell_; }
    images::PictureSlot *image() const { return image_; }

private:
    Hooks hooks_;
    QLabel *filterLabel_ = nullptr;
    QComboBox *levels_[3] = {nullptr, nullptr, nullptr};
    QCheckBox *locks_[3] = {nullptr, nullptr, nullptr};
    QWidget *levelRows_[3] = {nullptr, nullptr, nullptr};
    QLabel *levelCaptions_[3] = {nullptr, nullptr, nullptr};
    QWidget *valueEach_[5] = {};
    QLabel *valueCaption_[5] = {};
    QWidget *valueRow_[5] = {};
    QLabel *restriction_ = nullptr;
    QLabel *setNote_ = nullptr;
    QLabel *quantityNote_ = nullptr;
    QLabel *lastSpell_ = nullptr;
    images::PictureSlot *image_ = nullptr;
};

class FlexTab : public QWidget {
    Q_OBJECT
public:
    FlexTab(FieldBindings &bound, QWidget *parent = nullptr);
};

}  // namespace objects
