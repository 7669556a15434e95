#pragma once

/// Has the compiler check a function's arguments against its C99 format. MinGW's plain `printf` is another dialect.
#ifdef _WIN32
#define MORVELT_PRINTF_FORMAT(format_index, first_index) [[gnu::format(gnu_printf, format_index, first_index)]]
#else
#define MORVELT_PRINTF_FORMAT(format_index, first_index) [[gnu::format(printf, format_index, first_index)]]
#endif
