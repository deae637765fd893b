#include "device/Transfer.h"

#include "device/ProgRecord.h"
#include "platform/Utf8View.h"

#include <array>
#include <string_view>
#include <vector>

namespace {

struct StatusEntry {
    std::uint8_t code;
    std::string_view text;
};

// The misspellings ("Keyboar", "falure") are deliberate: these are the program's own words,
// which its users know and look up. Do not correct them.
constexpr std::array kStatusTexts{
    StatusEntry{kStatusSearching, "USB Device detect..."},
    StatusEntry{kStatusKeypadFound, "USB Keyboard Device get"},
    StatusEntry{kStatusProgramming, "Programming..."},
    StatusEntry{kStatusProgramOk, "Program OK"},
    StatusEntry{kStatusNoKeypad, "USB Keyboar remove or USB not get device"},
    StatusEntry{kStatusProgramFailure, "Program falure"},
};

} // namespace

std::vector<std::uint8_t> ReportOfPhase(const SharedState& state) {
    switch (state.Prog_Step) {
    case kPhaseFirstReport:
        return BuildOutputReport(state.Prog_Record, ReportWindow::First, state.Out_Len);
    case kPhaseSecondReportDue:
        return BuildOutputReport(state.Prog_Record, ReportWindow::Second, state.Out_Len);
    default:
        return std::vector<std::uint8_t>(state.Out_Len, 0);
    }
}

std::uint8_t PhaseAfterKeyDown(const SharedState& state, int keyCode) {
    // A report requested but not yet written is waiting for no acknowledgement.
    const bool reportWritten = state.Send_Req == 0;
    if (keyCode == kAckKeyA && reportWritten &&
        (state.Prog_Step == kPhaseFirstReport || state.Prog_Step == kPhaseSecondReport)) {
        return static_cast<std::uint8_t>(state.Prog_Step + 1);
    }
    if (keyCode == kAckKeyB && reportWritten && state.Prog_Step == kPhaseSecondReport) {
        return kPhaseAcknowledged;
    }
    return state.Prog_Step;
}

std::optional<QString> StatusText(std::uint8_t Stat_No) {
    for (const StatusEntry& entry : kStatusTexts) {
        if (entry.code == Stat_No) {
            return fromUtf8View(entry.text);
        }
    }
    return std::nullopt;
}
