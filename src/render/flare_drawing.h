// Drawing a lens flare (geometry/lens_flare.h) in the scene pass.
#pragma once

class LensFlare;

// Probes whether the flare's centre is visible by drawing one point into the frame,
// depth-tested against what is drawn so far, and reading the pixel back through the 1 x 1
// probe surface (the pixel is restored afterwards). Then adds the flare's image over
// everything, ignoring depth: at once, or with `fades` shrinking or growing by the flare's
// clock. Nothing is drawn behind the near plane or inside complete fog.
void drawLensFlare(LensFlare& flare);
