#include "host/card_output.h"

#include "host/console.h"
#include "host/graphics/canvas.h"
#include "host/output_file.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace Tollerwyn::Host {

namespace {

/// A layer that draws nothing, and reports what the layers below it have drawn.
class FrameProbe final : public Implements<IDrawHandler> {
public:
    explicit FrameProbe(CardOutput::Observer observer) : observer_(std::move(observer)) {}

    void draw(const DrawContext* context) override
    {
        observer_(context->frame, static_cast<Canvas*>(context->target)->frameTime());
    }

private:
    const CardOutput::Observer observer_;
};

/// Of those the video fits best, the first: a mode of its size and rate, else of its rate at the nearest size, else of
/// its size at the nearest rate at or above its own, so that no frame need be left out; progressive before interlaced.
/// A tie goes to the card's own choice, or else to the one listed first; a mode of neither its size nor its rate, too.
int32_t bestModeFor(IVideoOutputSettings& output, Size size, double frameRate)
{
    struct Fit {
        int32_t index;
        bool size;
        bool rate;
        bool progressive;
        bool slower;
        double rateDistance;
        double sizeDistance;
    };
    std::vector<Fit> fits;
    const auto collect = [](void* context, const DisplayMode* mode) {
        auto& [found, wanted, wantedRate] = *static_cast<std::tuple<std::vector<Fit>&, Size, double>*>(context);
        const double rate = mode->frameDuration != 0 ? static_cast<double>(mode->timeScale) / mode->frameDuration : 0;
        const double area = static_cast<double>(mode->size.width) * mode->size.height;
        const bool sameRate = std::abs(rate - wantedRate) <= wantedRate * 1e-4;
        found.push_back({static_cast<int32_t>(found.size()), mode->size == wanted, sameRate,
                         mode->fieldDominance == FieldDominance::Progressive, !sameRate && rate < wantedRate,
                         std::abs(rate - wantedRate),
                         std::abs(area - static_cast<double>(wanted.width) * wanted.height)});
        return true;
    };
    std::tuple<std::vector<Fit>&, Size, double> context{fits, size, frameRate};
    query<IVideoOutputProperties>(&output)->forEachMode(&context, collect);
    const auto rank = [&](const Fit& fit) {
        return std::tuple(!(fit.size && fit.rate), !fit.rate, !fit.size, !fit.progressive, fit.slower, fit.rateDistance,
                          fit.sizeDistance, fit.index != output.getCurrentModeIndex(), fit.index);
    };
    const auto best = std::ranges::min_element(fits, {}, rank);
    return best == fits.end() || (!best->size && !best->rate) ? output.getCurrentModeIndex() : best->index;
}

std::vector<std::string> modeLabelsOf(IVideoOutputSettings& output)
{
    std::vector<std::string> labels;
    for (int32_t index = 0; index < output.getModeCount(); ++index) {
        const char16_t* label = output.getModeLabelAt(index);
        labels.push_back(label ? Platform::wideToUtf8(label) : std::string());
    }
    return labels;
}

/// How many letters must change, come or go to turn one text into the other.
size_t editsBetween(std::string_view from, std::string_view to)
{
    std::vector<size_t> row(to.size() + 1);
    std::iota(row.begin(), row.end(), size_t{0});
    for (size_t i = 1; i <= from.size(); ++i) {
        size_t diagonal = std::exchange(row[0], i);
        for (size_t j = 1; j <= to.size(); ++j)
            diagonal =
                std::exchange(row[j], std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] != to[j - 1])}));
    }
    return row.back();
}

/// The two labels whose beginnings are nearest to what was asked, quoted.
std::string nearestTwo(std::vector<std::string> labels, std::string_view asked)
{
    std::ranges::stable_sort(labels, {}, [&](const std::string& label) {
        return editsBetween(asked, std::string_view(label).substr(0, asked.size()));
    });
    labels.resize(std::min<size_t>(labels.size(), 2));
    for (std::string& label : labels)
        label.insert(0, 1, '"').push_back('"');
    return joined(labels);
}

/// What tells the card's display modes apart. A mode is listed once for each of its pixel formats, whose labels
/// share a beginning.
using ModeShape = std::tuple<int32_t, int32_t, uint32_t, uint32_t, FieldDominance>;

std::vector<ModeShape> modeShapesOf(IVideoOutputSettings& output)
{
    std::vector<ModeShape> shapes;
    query<IVideoOutputProperties>(&output)->forEachMode(&shapes, [](void* context, const DisplayMode* mode) {
        static_cast<std::vector<ModeShape>*>(context)->emplace_back(
            mode->size.width, mode->size.height, mode->frameDuration, mode->timeScale, mode->fieldDominance);
        return true;
    });
    return shapes;
}

/// The name of one display mode: what its labels begin with, up to the separator before their pixel format. Those
/// that the card offers it in may share more than the name, as when all have 8 bits, and one label alone shares all.
std::string modeNameOf(const std::vector<std::string>& labels)
{
    std::string shared = labels.front();
    for (const std::string& label : labels)
        shared.resize(std::ranges::mismatch(shared, label).in1 - shared.begin());
    shared.resize(std::min(shared.size(), shared.find(" - ")));
    return shared.substr(0, shared.find_last_not_of(" -,") + 1);
}

/// Refuses a beginning of the labels of more than one display mode, which could mean any of them. Of one mode's pixel
/// formats, the first is the card's usual one.
void checkOneModeBegins(IVideoOutputSettings& output, const std::vector<std::string>& labels,
                        const std::string& beginning)
{
    const std::vector<ModeShape> shapes = modeShapesOf(output);
    std::vector<std::pair<ModeShape, std::vector<std::string>>> matches;
    for (size_t index = 0; index < labels.size() && index < shapes.size(); ++index) {
        if (!labels[index].starts_with(beginning))
            continue;
        const auto mode = std::ranges::find(matches, shapes[index], &decltype(matches)::value_type::first);
        (mode == matches.end() ? matches.emplace_back(shapes[index], std::vector<std::string>()) : *mode)
            .second.push_back(labels[index]);
    }
    if (matches.size() < 2 || std::ranges::find(labels, beginning) != labels.end())
        return;
    std::vector<std::string> names;
    names.reserve(matches.size());
    for (const auto& [shape, itsLabels] : matches)
        names.push_back(modeNameOf(itsLabels));
    throw UsageError("--mode: \"" + beginning + "\" begins the names of " + std::to_string(names.size()) + " modes: " +
                     joined(names) + "; --mode " + kListModes + " lists all " + std::to_string(labels.size()));
}

void selectMode(IVideoOutputSettings& output, const std::string& beginning)
{
    const std::vector<std::string> labels = modeLabelsOf(output);
    checkOneModeBegins(output, labels, beginning);
    for (int32_t index = 0; index < std::ssize(labels); ++index) {
        if (labels[index].starts_with(beginning) &&
            (index == output.getCurrentModeIndex() || output.selectModeAt(index) == Result::Ok))
            return;
    }
    throw UsageError("the card has no mode \"" + beginning + "\"; the nearest are " + nearestTwo(labels, beginning) +
                     ", and --mode " + kListModes + " lists all " + std::to_string(labels.size()));
}

} // namespace

std::vector<IPtr<IVideoOutputSettings>> cardOutputsOf(const Player& player)
{
    std::vector<IPtr<IVideoOutputSettings>> cards;
    for (uint32_t index = 0, count = player.control().rescanOutputs(); index < count; ++index) {
        if (auto output = adopt(player.control().outputAt(index)); output && output->getKind() == OutputKind::DeckLink)
            cards.push_back(std::move(output));
    }
    return cards;
}

CardOutput::CardOutput(const Application& application, const Player& player, const Wish& wish, Observer observer)
    : driver_(application.cardDriver())
{
    driver_.plug(card_);
    driver_.waitUntilReported();
    const auto outputs = cardOutputsOf(player);
    if (!card_ || outputs.empty())
        throw std::runtime_error("the module has not found the simulated card");
    const IPtr<IVideoOutputSettings>& output = outputs.back();
    modes_ = modeLabelsOf(*output);
    if (!wish.label.empty() && wish.label != kListModes) {
        selectMode(*output, wish.label);
    } else if (const int32_t best = bestModeFor(*output, wish.size, wish.frameRate);
               best != output->getCurrentModeIndex() && output->selectModeAt(best) != Result::Ok) {
        throw std::runtime_error("the card refuses the mode that suits the video");
    }
    if (const char16_t* label = output->getModeLabelAt(output->getCurrentModeIndex()))
        mode_ = Platform::wideToUtf8(label);
    if (observer) {
        const IPtr<IRendererHandle> renderer = adopt(query<IVideoOutputProperties>(output)->createRendererHandle());
        renderer->addDrawHandler(kDrawHandlerCount - 1, makeObject<FrameProbe>(std::move(observer)).take(), nullptr);
    }
    if (output->setEnabled(true) != Result::Ok)
        throw std::runtime_error("the card cannot be enabled");
}

Platform::SimulatedMode CardOutput::shownMode() const
{
    // The card is made with the broadcast modes.
    const std::vector<Platform::SimulatedMode> modes = Platform::broadcastModes();
    const std::optional<BMDDisplayMode> code = card_->status().enabledMode;
    const auto mode = code ? std::ranges::find(modes, *code, &Platform::SimulatedMode::code) : modes.end();
    if (mode == modes.end())
        throw std::runtime_error("the card shows no mode");
    return *mode;
}

CardOutput::~CardOutput()
{
    driver_.unplug(card_);
    driver_.waitUntilReported();
}

} // namespace Tollerwyn::Host
