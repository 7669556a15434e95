/*
 * Reads two DejaVu fonts whole into memory, each paired with its name; one that cannot be opened
 * or read is left out, so the result may be empty.
 */
#include "host/graphics/fonts.h"

#include <fstream>

namespace Tollerwyn::Host {

std::vector<FontFile> loadSystemFonts()
{
    std::vector<FontFile> fonts;
    for (const auto& [name, file] :
         {std::pair(u"DejaVu Sans Mono", "DejaVuSansMono.ttf"), std::pair(u"DejaVu Sans", "DejaVuSans.ttf")}) {
        std::ifstream stream(std::string("/usr/share/fonts/truetype/dejavu/") + file, std::ios::binary | std::ios::ate);
        if (!stream)
            continue;
        // The stream was opened at its end, so its position is the file's size.
        std::vector<uint8_t> bytes(stream.tellg());
        if (stream.seekg(0).read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes)))
            fonts.push_back({name, std::move(bytes)});
    }
    return fonts;
}

} // namespace Tollerwyn::Host
