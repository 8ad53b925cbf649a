// The block of hand-formatted listing lines of kenx: writing it out, and text too long for it.
#include "listing.h"

#include <cstdio>

listing_block listing;

void end_listing()
{
    if (listing.len != 0) std::fwrite(listing.data, 1, listing.len, stdout);
    listing.len = 0;
}

char* put_listing(char* at, const char* text, std::size_t len)
{
    at = listing_room(at, len < listing_block::SIZE ? len : listing_block::SIZE);
    if (len <= listing_block::SIZE) {
        std::memcpy(at, text, len);
        return at + len;
    }
    // Longer than the block: straight to the stream, after what the block holds.
    close_listing(at);
    end_listing();
    std::fwrite(text, 1, len, stdout);
    return listing.data;
}
