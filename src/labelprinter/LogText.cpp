/*
 * Builds the log text in one pass, appending for each byte either the character itself or a
 * bracketed form, so that control bytes cannot break or disturb the log line.
 */
#include "labelprinter/LogText.h"

namespace labelprinter {

std::string readableBytes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    // Read as unsigned, since a signed char would turn byte 231 into -25 in the decimal form.
    for (unsigned char c : bytes) {
        if (c >= 32 && c <= 126) {
            text.push_back(char(c));
            continue;
        }
        switch (c) {
        case 0: text += "[NUL]"; break;
        case 1: text += "[SOH]"; break;
        case 2: text += "[STX]"; break;
        case 3: text += "[ETX]"; break;
        case 5: text += "[ENQ]"; break;
        case 6: text += "[ACK]"; break;
        case 8: text += "[BS]"; break;
        case 9: text += "[TAB]"; break;
        case 10: text += "[LF]"; break;
        case 12: text += "[FF]"; break;
        case 13: text += "[CR]"; break;
        case 17: text += "[WAK]"; break;
        case 21: text += "[NAK]"; break;
        case 27: text += "[ESC]"; break;
        case 28: text += "[FS]"; break;
        case 29: text += "[GS]"; break;
        // Takes the control bytes without a name above as well as 127 and up: 7 becomes "[7]".
        default:
            text += '[';
            text += std::to_string(c);
            text += ']';
            break;
        }
    }
    return text;
}

} // namespace labelprinter
