#pragma once
// Filling queues from lists (see ExtensionMethods.h for how the groups are written).
#include <queue>
#include <vector>

class QueueExtensionMethods {
  public:
    QueueExtensionMethods() = delete;

    /// Enqueues every element of list, in order, behind what the queue already holds.
    template <class T, class Container, class List>
    static void ToQueue(std::queue<T, Container>& queue, const List& list) {
        for (const auto& item : list)
            queue.push(item);
    }
};
