// Lua bindings of the atlas picture font: RegisterSpineAtlasFont registers the class
// "SpineAtlasFont" on the UI graphic: Refresh, the fields atlasAsset (an object: the atlas
// asset, anything else reads back as nil), regionMap (an array of {character, region} pairs),
// alignment, space, fontScale, bestFit, bestFitMax, str (writing it rebuilds nothing), content
// (writing it rebuilds the mesh) and the read-only mainTexture. Wrong argument types raise the
// binder's argument errors. Main thread only; the font is an engine object.
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterSpineAtlasFont(bridge::Binder& binder);

}  // namespace widgets
