#include "engine/core/log.hpp"

int main(int, char**) {
    zl::log::info("zulan");
    return 0;
}
