// Fuzz target: a file chosen, dropped, restored or uploaded as a picture. Its
// header is read for the size without decoding it: any bytes end in a size
// within bounds or in "not a picture", never a crash, a hang or a read past
// the file.
#include <QString>
#include <cstdint>
#include <filesystem>

#include "fuzz_input.h"
#include "images/images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1 << 20) return 0;
    const std::filesystem::path file = fuzzinput::scratch("picture") / "p.bin";
    fuzzinput::write(file, std::string(reinterpret_cast<const char *>(data), size));
    const QString path = QString::fromStdString(file.string());
    const auto picture = images::pictureSize(path);
    if (picture && (picture->width() < 1 || picture->height() < 1 || picture->width() > 1 << 20 ||
                    picture->height() > 1 << 20))
        __builtin_trap();
    if (picture && !images::readablePicture(path)) __builtin_trap();
    return 0;
}
