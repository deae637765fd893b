#include "platform/RunTime.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

AnsiString GetCurrentDir() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return AnsiString(buffer.data());
}
