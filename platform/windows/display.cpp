#include "platform/display.h"

#include "platform/clock.h"
#include "platform/com.h"

#include <dwmapi.h>
#include <dxgi1_6.h>

namespace Tollerwyn::Platform {

namespace {

bool isMonitor(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    return GetMonitorInfoW(monitor, &info);
}

double refreshRateOf(HMONITOR monitor)
{
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!GetMonitorInfoW(monitor, &info) || !EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode))
        return 0;
    // 0 and 1 both stand for "the hardware's default".
    return (mode.dmFields & DM_DISPLAYFREQUENCY) && mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
}

Video::ColorCodes colorCodesOf(const ComPtr<IDXGIOutput>& output)
{
    using namespace Video;
    const ComPtr<IDXGIOutput6> extended = output.as<IDXGIOutput6>();
    DXGI_OUTPUT_DESC1 description{};
    if (extended && SUCCEEDED(extended->GetDesc1(&description)) &&
        description.ColorSpace == DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709)
        return {ColorPrimaries::Bt709, ColorTransfer::Srgb, ColorMatrixCode::Bt709, ColorRange::Full};
    return {};
}

std::optional<MonitorOutputInfo> findOutput(IDXGIAdapter1& adapter, HMONITOR monitor)
{
    ComPtr<IDXGIOutput> output;
    for (UINT index = 0; SUCCEEDED(adapter.EnumOutputs(index, output.put())); ++index) {
        DXGI_OUTPUT_DESC description{};
        if (FAILED(output->GetDesc(&description)) || description.Monitor != monitor)
            continue;
        DXGI_ADAPTER_DESC adapterDescription{};
        if (FAILED(adapter.GetDesc(&adapterDescription)))
            break;
        return MonitorOutputInfo{std::bit_cast<uint64_t>(adapterDescription.AdapterLuid), refreshRateOf(monitor),
                                 colorCodesOf(output)};
    }
    return std::nullopt;
}

class DwmTimingSource final : public TimingSource {
public:
    bool flush() override { return SUCCEEDED(DwmFlush()); }
    bool readTiming() override { return SUCCEEDED(DwmGetCompositionTimingInfo(nullptr, &timing_)); }
    uint64_t vblankTicks() const override { return timing_.qpcVBlank; }
    uint64_t refreshPeriodTicks() const override { return timing_.qpcRefreshPeriod; }

private:
    DWM_TIMING_INFO timing_{.cbSize = sizeof(DWM_TIMING_INFO)};
};

/// Two flushes that block span a whole refresh period.
bool compositorBlocks(DwmTimingSource& source)
{
    const int64_t start = performanceCounter();
    if (!source.flush() || !source.flush() || !source.readTiming())
        return false;
    const uint64_t period = source.refreshPeriodTicks();
    return period != 0 && static_cast<uint64_t>(performanceCounter() - start) >= period / 2;
}

} // namespace

std::optional<MonitorOutputInfo> findOutputForMonitor(void* handle)
{
    const auto monitor = static_cast<HMONITOR>(handle);
    if (!monitor || !isMonitor(monitor))
        return std::nullopt;
    ComPtr<IDXGIFactory1> factory;
    ComPtr<IDXGIAdapter1> adapter;
    const bool hasFactory = SUCCEEDED(CreateDXGIFactory1(IID_PPV_ARGS(factory.put())));
    for (UINT index = 0; hasFactory && SUCCEEDED(factory->EnumAdapters1(index, adapter.put())); ++index) {
        if (auto info = findOutput(*adapter, monitor))
            return info;
    }
    // No graphics driver, as under Wine on a virtual screen, or no adapter's output, as on a remote desktop or a
    // virtual display: the monitor is still there to draw on.
    return MonitorOutputInfo{.refreshRate = refreshRateOf(monitor)};
}

std::unique_ptr<TimingSource> createTimingSource(const MonitorOutputInfo& output)
{
    // The compositor's blanks need not be those of a monitor that no adapter is known to drive.
    if (output.adapterLuid == 0)
        return createTimerTimingSource(output.refreshRate);
    // A thread that is held up once can make a flush look blocking, but hardly twice in a row.
    auto compositor = std::make_unique<DwmTimingSource>();
    if (compositorBlocks(*compositor) && compositorBlocks(*compositor))
        return compositor;
    return createTimerTimingSource(output.refreshRate);
}

} // namespace Tollerwyn::Platform
