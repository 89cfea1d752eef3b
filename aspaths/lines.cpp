#include "lines.h"

#include <cstring>

#include "asn.h"
#include "records.h"

char *writePathLine(char *out, std::string_view line)
{
    const char *stop;
    return writePathLine(out, line, stop);
}

char *writePathLine(char *out, std::string_view line, const char *&stop)
{
    return writePathField(out, getASPATH(line), line.data() + line.size(), stop);
}

char *writePathField(char *out, std::string_view path, const char *lineEnd, const char *&stop)
{
    if (path.data() == nullptr) {
        stop = lineEnd + 1; // no path field
        *out++ = '\n';
        return out;
    }
    const char *p = path.data();
    const char *end = p + path.size();
    ASN last = 0, current;
    bool first = true;
    for (;;) {
        while (p != end && isBlank(static_cast<unsigned char>(*p)))
            ++p;
        const char *token = p;
        if ((p = readASN(p, end, current)) == nullptr) {
            stop = pathReadWhole(token, end) ? nullptr : token;
            break;
        }
        if (first || current != last) {
            if (!first)
                *out++ = ' ';
            // A number written plainly is copied as it stands.
            if (*token >= '1' && *token <= '9') {
                const std::size_t length = p - token;
                if (length <= 8 && lineEnd - token >= 8)
                    std::memcpy(out, token, 8);
                else
                    std::memcpy(out, token, length);
                out += length;
            } else {
                out = writeASN(out, current);
            }
            last = current;
            first = false;
        }
    }
    *out++ = '\n';
    return out;
}
