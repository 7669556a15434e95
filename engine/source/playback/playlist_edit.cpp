/*
 * Collects playlist changes as callables and applies them in one go. Each edit call only appends a
 * command; commit hands them to the engine, which runs them on its playlist in the order recorded,
 * followed by a rebuild that shows the result to lookups. The engine is held through a weak
 * reference.
 */
#include "engine/source/playback/playlist_edit.h"

#include "base/weak_reference.h"
#include "engine/source/playback/playback_engine.h"

namespace Tollerwyn::Video {
namespace {

class PlaylistEdit final : public Implements<IPlaylistEdit> {
public:
    explicit PlaylistEdit(PlaybackEngine& engine) : engine_(&engine) {}

    ~PlaylistEdit() override
    {
        // Does nothing after a successful commit, which has left the list empty.
        if (commitOnRelease_)
            commit();
    }

    bool addSource(uint64_t, IUnknown* registrant) override { return record(&PlaylistModel::addSource, registrant); }
    bool removeSource(uint64_t, IUnknown* registrant) override
    {
        return record(&PlaylistModel::removeSource, registrant);
    }
    bool refreshSource(IUnknown* registrant) override { return record(&PlaylistModel::refreshSource, registrant); }
    bool recordValue(uint64_t) override
    {
        // The empty command changes nothing itself, but the list is no longer empty, so a commit
        // still rebuilds.
        return record([](PlaylistModel&) {});
    }
    bool clear() override { return record(&PlaylistModel::clear); }

    bool commit() override
    {
        PlaybackEngine* engine = engine_.get();
        const auto apply = [this](PlaylistModel& playlist) {
            // The list is emptied only once the engine runs this: an edit refused during a render
            // on request keeps its commands for another commit.
            for (const Command& command : std::exchange(commands_, {}))
                command(playlist);
            playlist.rebuild();
        };
        return engine && !commands_.empty() && guarded(false, [&] { return engine->editPlaylist(apply); });
    }

    void discard() override { commands_.clear(); }
    void setCommitOnRelease(bool commit) override { commitOnRelease_ = commit; }

private:
    using Command = std::function<void(PlaylistModel&)>;

    template <class Callable>
    bool record(Callable command)
    {
        return guarded(false, [&] {
            commands_.emplace_back(std::move(command));
            return true;
        });
    }

    bool record(void (PlaylistModel::*operation)(IUnknown*), IUnknown* registrant)
    {
        // The command owns a reference, so the registrant lives until the command has run or is
        // discarded.
        return registrant && record([operation, kept = IPtr(registrant)](PlaylistModel& playlist) {
                   (playlist.*operation)(kept.get());
               });
    }

    const WeakRef<PlaybackEngine> engine_;
    std::vector<Command> commands_;
    bool commitOnRelease_ = false;
};

} // namespace

IPtr<IPlaylistEdit> createPlaylistEdit(PlaybackEngine& engine)
{
    return makeObject<PlaylistEdit>(engine);
}

} // namespace Tollerwyn::Video
