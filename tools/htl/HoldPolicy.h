#pragma once

#include "tools/htl/HandlePolicy.h"

namespace HTL {
namespace Detail {
namespace Fast {

// Shared ownership of a handle without a holder object: the handle value itself is the
// pointer stored in SharedPtr<Holder>, and the pointer's delete step closes it. Only the
// shared pointer's count block is allocated; if that allocation fails, the shared pointer
// runs the delete step at once, so the handle is closed and the failure propagates.
template <typename HandlePolicyT, template <typename> class SharedPtr>
class HoldPolicy
{
public:
    typedef typename HandlePolicyT::HandleType HandleType;

    // Never defined: nothing ever points at a real Holder, and a plain delete of one
    // does not compile.
    class Holder;

    typedef SharedPtr<Holder> Ptr;

    static Ptr Hold(HandleType handle) { return Ptr(ToHolder(handle), CloseStep()); }

    static HandleType Get(const Ptr& holder) { return FromHolder(holder.get()); }

private:
    struct CloseStep
    {
        void operator()(Holder* holder) const
        {
            if (!holder)
                return;
            HandlePolicyT::Close(FromHolder(holder));
        }
    };

    static Holder* ToHolder(HandleType handle)
    {
        return reinterpret_cast<Holder*>(HTL::Detail::ToValue(handle));
    }

    static HandleType FromHolder(Holder* holder)
    {
        return HTL::Detail::FromValue<HandleType>(reinterpret_cast<std::intptr_t>(holder));
    }
};

} // namespace Fast
} // namespace Detail
} // namespace HTL
