#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "utils/cubit.h"

namespace corvanta::cv {

// Calls `onState` with the holder's state now and after every change. The connection lives as
// long as both the holder and `view`; a view that is gone is never called.
template <class State, class OnState>
QMetaObject::Connection bind(Cubit<State>& holder, QObject* view, OnState onState) {
    onState(holder.state());
    return QObject::connect(
        &holder, &CubitBase::changed, view,
        [&holder, onState = std::move(onState)]() mutable { onState(holder.state()); });
}

// Calls `onValue` with the value of one field of the holder's state now, and again whenever a
// change of the state changes that field (compared with the value last passed on).
// `field` is a data member (`&State::name`) or a function of the state (a getter or a lambda).
template <class State, class Field, class OnValue>
QMetaObject::Connection bindField(Cubit<State>& holder, QObject* view, Field field,
                                  OnValue onValue) {
    using Value = std::decay_t<std::invoke_result_t<Field, const State&>>;
    auto last = std::make_shared<Value>(std::invoke(field, holder.state()));
    onValue(*last);
    return QObject::connect(&holder, &CubitBase::changed, view,
                            [&holder, field, last, onValue = std::move(onValue)]() mutable {
                                const auto& next = std::invoke(field, holder.state());
                                if (next == *last) return;
                                *last = next;
                                onValue(*last);
                            });
}

}  // namespace corvanta::cv
