// Picture files: the signature-picked decoder and both decoders directly, then a point resize
// of what decoded.
#include <cstdint>
#include <string>

#include "platform/image/image_decoder.h"
#include "platform/image/texture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    image::Image picture;
    std::string error;
    if (image::decodeImage(data, size, picture, &error) && picture.width > 0 &&
        picture.height > 0 && picture.width <= 4096 && picture.height <= 4096)
        image::resizePoint(picture, 7, 5);
    image::Image direct;
    image::decodeJpeg(data, size, direct, &error);
    image::decodePng(data, size, direct, &error);
    return 0;
}
