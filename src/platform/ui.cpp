/*
 * Turns a message box's button set and default index into the answer that button stands for.
 */
#include "platform/ui.h"

namespace platform {

Answer defaultAnswer(const Message &m)
{
    // Rows follow the order of Buttons: YesNo with defaultButton 1 gives No.
    static const Answer order[][3] = {
        {Answer::Ok, Answer::Ok, Answer::Ok},
        {Answer::Ok, Answer::Cancel, Answer::Cancel},
        {Answer::Yes, Answer::No, Answer::No},
        {Answer::Yes, Answer::No, Answer::Cancel},
        {Answer::Retry, Answer::Cancel, Answer::Cancel},
        {Answer::Abort, Answer::Retry, Answer::Ignore},
    };
    const int button = m.defaultButton < 0 || m.defaultButton > 2 ? 0 : m.defaultButton;
    return order[static_cast<int>(m.buttons)][button];
}

}  // namespace platform
