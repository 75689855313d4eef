'use strict';
// The document chat of the backend peer: each document's messages, messaging sessions with a
// secret each, and the subscription that pushes a document's new messages to the sessions of
// that document only. Unknown secrets are refused. Scenario data "messagingError" makes the
// operations answer an error.
//
// Test controls (see server.js): POST /messages/publish {documentId, content, sender: {uPN,
// userName}, mentionedUPNs} adds a message from another user and pushes it.

const crypto = require('crypto');

// `onMention(message, upn)` runs for every user a new message mentions.
function createMessaging({ scenario, GraphQLError, me, onMention }) {
  const messages = new Map();   // document id -> [message]
  const sessions = new Map();   // secret -> { documentId, user, queue, wake, open }

  function failing() {
    const s = scenario();
    return s.data && s.data.messagingError;
  }

  // `sent`: the time it was sent, now when not given.
  function record(documentId, content, sender, mentionedUPNs, sent) {
    const message = {
      content, sent: sent || new Date().toISOString(), messageType: '0', documentId,
      sender: { uPN: sender.uPN, userName: sender.userName || null, externalId: sender.externalId || null },
      mentionedUsers: (mentionedUPNs || []).map((u) => ({ uPN: u, userName: null, externalId: null })),
    };
    if (!messages.has(documentId)) messages.set(documentId, []);
    messages.get(documentId).push(message);
    if (onMention) for (const u of message.mentionedUsers) onMention(message, u.uPN);
    for (const session of sessions.values()) {
      if (session.documentId !== documentId || !session.open) continue;
      session.queue.push(message);
      if (session.wake) { const w = session.wake; session.wake = null; w(); }
    }
    return message;
  }

  const resolvers = {
    messages: ({ documentId }) => {
      if (failing()) throw new GraphQLError(String(failing()));
      return messages.get(documentId) || [];
    },
    createMessage: ({ input }, ctx) => {
      if (failing()) throw new GraphQLError(String(failing()));
      const user = me(ctx);
      return record(input.documentId, input.content, { uPN: user.uPN, userName: user.userName },
        input.mentionedUPNs);
    },
    createMessagingSession: ({ documentGuid }, ctx) => {
      if (failing()) throw new GraphQLError(String(failing()));
      const secret = crypto.randomBytes(16).toString('hex');
      sessions.set(secret, { documentId: documentGuid, user: me(ctx).uPN, queue: [], wake: null, open: true });
      return { sessionSecret: secret };
    },
    stopMessagingSession: ({ documentGuid }, ctx) => {
      if (failing()) throw new GraphQLError(String(failing()));
      const user = me(ctx).uPN;
      for (const [secret, s] of sessions) {
        if (s.documentId !== documentGuid || s.user !== user) continue;
        s.open = false;
        if (s.wake) { const w = s.wake; s.wake = null; w(); }
        sessions.delete(secret);
      }
      return true;
    },
  };

  // The subscription's stream for a secret; an unknown secret is refused.
  function messagePublished({ sessionSecret }) {
    const session = sessions.get(sessionSecret);
    if (!session) throw new GraphQLError('Unknown messaging session');
    return {
      [Symbol.asyncIterator]() { return this; },
      async next() {
        while (session.queue.length === 0 && session.open) await new Promise((r) => { session.wake = r; });
        if (!session.open) return { value: undefined, done: true };
        const m = session.queue.shift();
        return { value: { messagePublished: { ...m, senderId: m.sender.uPN } }, done: false };
      },
      async return() { session.open = false; return { value: undefined, done: true }; },
    };
  }

  function openSessions(documentId) {
    return [...sessions.values()].filter((s) => s.open && (!documentId || s.documentId === documentId)).length;
  }

  // The messages as the demo's data folder keeps them.
  function snapshot() { return Object.fromEntries(messages); }
  function restore(saved) {
    messages.clear();
    for (const [documentId, list] of Object.entries(saved || {})) messages.set(documentId, list);
  }

  return { resolvers, messagePublished, record, openSessions, messages, snapshot, restore };
}

module.exports = { createMessaging };
