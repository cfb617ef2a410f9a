#pragma once
// The toolkit's growable vector: contiguous elements, amortised growth,
// copy by element.
#include <vector>

template <class T>
using VtVec = std::vector<T>;
