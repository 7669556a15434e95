#include "platform/text.h"

namespace Tollerwyn::Platform {

std::u16string utf8ToWide(std::string_view text)
{
    std::u16string wide(decodeText(text, {}, CodePage::Utf8), u'\0');
    if (!wide.empty())
        decodeText(text, wide, CodePage::Utf8);
    return wide;
}

std::string wideToUtf8(std::u16string_view text)
{
    std::string bytes(encodeText(text, {}, CodePage::Utf8), '\0');
    if (!bytes.empty())
        encodeText(text, bytes, CodePage::Utf8);
    return bytes;
}

} // namespace Tollerwyn::Platform
