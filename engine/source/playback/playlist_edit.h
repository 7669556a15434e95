#pragma once

#include "morvelt/iptr.h"
#include "morvelt/playlist.h"

namespace Tollerwyn::Video {

class PlaybackEngine;

/// An edit for one thread. It may outlive the engine, and then commits nothing.
IPtr<IPlaylistEdit> createPlaylistEdit(PlaybackEngine& engine);

} // namespace Tollerwyn::Video
