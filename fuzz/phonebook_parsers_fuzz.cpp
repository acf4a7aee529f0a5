// What a phone's phonebook server sends: vCards, the vCard listing, application parameters
// and the contact pictures inside the cards (also through the contact picture's own
// decoders). The first byte picks the reader. The vCard
// reader never fails, it skips; a kept card is written and read again. Listings and
// parameters fail only with the codec's errors, pictures only with the decoder's.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "corepwa/map/AppParams.h"
#include "corepwa/map/MapError.h"
#include "corepwa/pbap/PbapCodec.h"
#include "corepwa/pbap/VCard.h"
#include "plat/Exception.h"
#include "plat/imaging/Bitmap.h"
#include "plat/imaging/ImageCodec.h"

namespace {

namespace pbap = plat::corepwa::pbap;

// Far below the decoders' own limit, so that a tiny input declaring a huge picture stays quick.
constexpr std::uint64_t kFuzzMaxPixels = 1'000'000;

void Cards(std::string_view text) {
    const auto parsed = pbap::ParseCards(text);
    for (const auto& card : parsed.cards) {
        // What the simulated phone writes of it must read again.
        (void)pbap::ParseCards(pbap::BuildCard(card));
        try {
            if (!card.photo.empty()) (void)plat::imaging::DecodeImage(card.photo, kFuzzMaxPixels);
        } catch (const plat::FormatException&) {
        } catch (const plat::NotSupportedException&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 4) {
            case 0:
                Cards(text);
                break;
            case 1:
                (void)pbap::ParseListing(text);
                break;
            case 2:
                (void)plat::corepwa::map::Decode(bytes);
                break;
            default:
                (void)plat::imaging::DecodeImage(bytes, kFuzzMaxPixels);
        }
    } catch (const pbap::PbapFormatError&) {
    } catch (const plat::corepwa::map::MapFormatError&) {
    } catch (const plat::FormatException&) {
    } catch (const plat::NotSupportedException&) {
    }
    // The contact picture's own decoders, each with its 4096-pixel edge.
    if (data[0] % 4 == 3) {
        for (const auto decode : {&plat::imaging::DecodePngBitmap, &plat::imaging::DecodeJpegBitmap}) {
            try {
                (void)decode(bytes);
            } catch (const plat::FormatException&) {
            }
        }
    }
    return 0;
}
