// What every protocol driver shares, and the choice of driver by protocol.
#include "engine_driver.h"

#include "cecp_driver.h"
#include "uci_driver.h"

bool EngineDriver::waitFor(const std::string& answer, TimePoint deadline,
                           const std::function<void(const std::string&)>& seen) {
    std::string line;
    while (true) {
        // The deadline is a fixed point in time, so an engine that keeps sending other lines
        // cannot extend the wait.
        const EngineProcess::Read r = link.readLine(line, deadline);
        if (r != EngineProcess::Read::Line) {
            const bool closed = r == EngineProcess::Read::Closed;
            link.fault(closed ? FaultKind::Crash : FaultKind::Hang,
                       "gave no \"" + answer + "\" (" + (closed ? "output closed" : "timeout") + ")");
            return false;
        }
        // The whole line must match, and the answer itself is not passed to `seen`.
        if (line == answer)
            return true;
        if (seen)
            seen(line);
    }
}

// Any protocol other than Xboard gets the UCI driver. The driver keeps references to `link` and
// `config`, so both must outlive it.
std::unique_ptr<EngineDriver> makeDriver(EngineLink& link, const GameConfig& config, Color side) {
    if (config.engines[side].protocol == Protocol::Xboard)
        return std::make_unique<CecpDriver>(link, config, side);
    return std::make_unique<UciDriver>(link, config, side);
}
