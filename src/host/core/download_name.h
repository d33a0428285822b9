#pragma once
// The file name a download gets: what the server or the page suggests is
// reduced to one plain file name, so that no suggestion can reach outside the
// downloads folder, hide the file or carry control characters.
#include <string>
#include <string_view>

namespace zun::host {

// Used when nothing of the suggestion is left.
inline constexpr std::string_view fallback_download_name = "download";

// The one plain file name for a suggested name (any bytes): the part after
// the last '/' or '\', as valid UTF-8 (invalid sequences become U+FFFD),
// without control characters (C0, DEL, C1), direction marks and isolates
// (U+202A-U+202E, U+2066-U+2069), zero-width characters (U+200B-U+200D,
// U+2060) and the byte order mark (U+FEFF), without leading dots and without
// blanks at either end, at most max_download_name_bytes long (the extension
// is kept), and the fallback name when nothing is left.
[[nodiscard]] std::string plain_download_name(std::string_view suggested);

inline constexpr std::size_t max_download_name_bytes = 200;

// The name a later file of the same name gets: "report.txt" with 1 is
// "report (1).txt"; a name without an extension gets the number at its end.
[[nodiscard]] std::string numbered_download_name(std::string_view name, unsigned number);

}  // namespace zun::host
