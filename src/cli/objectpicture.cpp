// `objects picture`'s step that stores the picture, as the Objects page's
// picture dialog does (Qt Gui decodes a picture over the size rule for its
// reduced copy): the full program's alone.
#include "cli/command.h"
#include "images/pictures.h"

namespace cli {

std::optional<QString> storedObjectPicture(appraisals::OpenAppraisal &open, const QString &file,
                                           platform::Ui &ui)
{
    return images::pictureForAppraisal(open, file, images::objectLimit(open), ui);
}

}  // namespace cli
