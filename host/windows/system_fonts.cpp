#include "host/graphics/fonts.h"

#include <windows.h>

namespace Tollerwyn::Host {

// Reads the bytes of one fixed-pitch and one proportional font out of GDI. Each goes under the
// name asked for, even if the system chose another face; one whose data cannot be had is left out.
std::vector<FontFile> loadSystemFonts()
{
    std::vector<FontFile> fonts;
    HDC context = CreateCompatibleDC(nullptr);
    for (const auto& [name, pitch] : {std::pair(u"Consolas", FIXED_PITCH), std::pair(u"Arial", VARIABLE_PITCH)}) {
        // Where the face is missing, the system picks the nearest TrueType one.
        HFONT font = CreateFontW(32, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_ONLY_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitch, reinterpret_cast<const wchar_t*>(name));
        HGDIOBJ previous = SelectObject(context, font);
        // Table 0 means the whole font file, and a null buffer asks for its size.
        if (const DWORD size = GetFontData(context, 0, 0, nullptr, 0); size != GDI_ERROR) {
            fonts.push_back({name, std::vector<uint8_t>(size)});
            GetFontData(context, 0, 0, fonts.back().bytes.data(), size);
        }
        // A font must not be deleted while a context has it selected.
        SelectObject(context, previous);
        DeleteObject(font);
    }
    DeleteDC(context);
    return fonts;
}

} // namespace Tollerwyn::Host
