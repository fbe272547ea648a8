// A stand-in for the Exif helper (korimba-exif), for the tests of the side
// that drives it: it speaks the helper's protocol, and misbehaves as the
// bytes of a request ask, the way a file that tricks exiv2 makes the real
// one misbehave:
//   "SPIN"          it loops for ever
//   "CRASH"         it aborts
//   "LIE"           it answers what is not an answer
//   "SLEEP"         it answers after a second
//   "DATE=<19>"     it answers DateTimeOriginal <19 characters>
// and otherwise it answers that it could not decode the bytes.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/folder/exif_fields.h"
#include "platform/unique_fd.h"

using namespace korimba;

int main() {
    if (!platform::WriteAll(STDOUT_FILENO, kExifHelperHello))
        return 1;
    std::string bytes;
    while (ReadExifRequest(STDIN_FILENO, bytes)) {
        const std::string_view request = bytes;
        if (request.find("SPIN") != std::string_view::npos) {
            for (volatile bool forever = true; forever;) {
            }
        }
        if (request.find("CRASH") != std::string_view::npos)
            std::abort();
        if (request.find("LIE") != std::string_view::npos) {
            (void)platform::WriteAll(STDOUT_FILENO, std::string(kExifAnswerBytes, 'L'));
            continue;
        }
        if (request.find("SLEEP") != std::string_view::npos)
            sleep(1);
        ExifTimeFields fields;
        const std::size_t date = request.find("DATE=");
        if (date != std::string_view::npos)
            SetField(fields.original, request.substr(date + 5, 19));
        const ExifAnswerBytes answer = EncodeExifAnswer(date != std::string_view::npos, fields);
        if (!platform::WriteAll(STDOUT_FILENO, std::string_view(answer.data(), answer.size())))
            return 1;
    }
    return 0;
}
