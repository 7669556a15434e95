#include "host/card_output.h"

#include "host/graphics/canvas.h"
#include "platform/text.h"

namespace Tollerwyn::Host {

namespace {

/// A layer that draws nothing, and reports what the layers below it have drawn.
class FrameProbe final : public Implements<IDrawHandler> {
public:
    explicit FrameProbe(CardOutput::Observer observer) : observer_(std::move(observer)) {}

    void draw(const DrawContext* context) override { observer_(static_cast<Canvas*>(context->target)->frameTime()); }

private:
    const CardOutput::Observer observer_;
};

void selectMode(IVideoOutputSettings& output, const std::string& beginning)
{
    std::string labels;
    for (int32_t index = 0; index < output.getModeCount(); ++index) {
        const std::string label = Platform::wideToUtf8(output.getModeLabelAt(index));
        if (label.starts_with(beginning) &&
            (index == output.getCurrentModeIndex() || output.selectModeAt(index) == Result::Ok))
            return;
        labels += (labels.empty() ? "\"" : ", \"") + label + '"';
    }
    throw std::runtime_error("the card has no mode \"" + beginning + "\"; it has " + labels);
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

CardOutput::CardOutput(const Application& application, const Player& player, const std::string& mode, Observer observer)
    : driver_(application.cardDriver())
{
    driver_.plug(card_);
    driver_.waitUntilReported();
    const auto outputs = cardOutputsOf(player);
    if (!card_ || outputs.empty())
        throw std::runtime_error("the module has not found the simulated card");
    const IPtr<IVideoOutputSettings>& output = outputs.back();
    if (!mode.empty())
        selectMode(*output, mode);
    if (observer) {
        const IPtr<IRendererHandle> renderer = adopt(query<IVideoOutputProperties>(output)->createRendererHandle());
        renderer->addDrawHandler(kDrawHandlerCount - 1, makeObject<FrameProbe>(std::move(observer)).take(), nullptr);
    }
    if (output->setEnabled(true) != Result::Ok)
        throw std::runtime_error("the card cannot be enabled");
}

CardOutput::~CardOutput()
{
    driver_.unplug(card_);
    driver_.waitUntilReported();
}

} // namespace Tollerwyn::Host
