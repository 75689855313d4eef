'use strict';
// The properties dialog's side of the backend: each user's subscriptions (flipped by the
// mutation), the markup written with the values, task items created without a file, documents
// attached to them, generated task texts, and complete document records for "externalDocument"
// (a scenario's "documents", else the search's documents, else a task item), carrying the stored
// values, markup, attached documents and who wrote the values last and when.
// Scenario keys: "data"."subscriptions" (document id to users following it), "data"."aiTexts"
// (task id to the generated text; a missing one answers null), and "ops" of the operations
// below as document_types.js reads them ("answer": "error" raises, "false" refuses).

// `taskById`: a task item of the task boards' store, which holds those made through the API;
// `attachedById`: a document attached to one of those tasks, known by the attachment alone.
function createItemStore({ data, command, valuesOf, GraphQLError, taskById = () => undefined,
  attachedById = () => undefined }) {
  let state = emptyState();
  function emptyState() {
    return { subscriptions: {}, markup: {}, tasks: {}, mapped: {}, deleted: [], nextTask: 1, edits: {} };
  }
  const userOf = (ctx) => (ctx && ctx.headers && ctx.headers.mapped) || 'user@example.test';

  function following(documentId) {
    if (!state.subscriptions[documentId]) {
      state.subscriptions[documentId] = [...((data('subscriptions', {}) || {})[documentId] || [])];
    }
    return state.subscriptions[documentId];
  }

  // The record of one id with what was written since, or null.
  function record(id, depth = 0) {
    if (state.deleted.includes(id)) return null;
    const given = (data('documents', {}) || {})[id];
    const hit = (data('searchDocuments', []) || []).find((d) => d.documentGuid === id);
    let base = null;
    if (given && given.documentGuid) base = given;
    else if (hit) base = hit;
    else if (state.tasks[id]) base = state.tasks[id];
    else if (taskById(id)) base = taskById(id);
    else if (attachedById(id)) base = attachedById(id);
    else if (given) base = { documentGuid: id, documentLibraryGuid: given.documentLibraryGuid || '', documentName: given.name || '' };
    if (!base) return null;
    // A record keeps what it was given; what was written since is laid over it.
    const out = { ...base };
    if (!out.customFieldValues) out.customFieldValues = valuesOf(id);
    if (state.markup[id] !== undefined) out.markup = state.markup[id];
    Object.assign(out, lastEdit(id));
    if (depth === 0 && state.mapped[id]) out.mappedDocuments = state.mapped[id].map((m) => record(m, 1)).filter(Boolean);
    return out;
  }

  // The record's fields of the last write of values, when there was one.
  function lastEdit(id) {
    const edit = (state.edits || {})[id];
    return edit ? { tagsLastEditedDateTime: edit.at, tagLastEditedByUser: edit.name, tagLastEditedByUserUPN: edit.upn } : {};
  }

  const resolvers = {
    externalDocument: ({ documentIds }) => documentIds.map((d) => record(d)).filter(Boolean),
    documentSubscriptionStatus: async ({ documentId }, ctx) => {
      await command('documentSubscriptionStatus');
      return { hasError: false, error: null, object: following(documentId).includes(userOf(ctx)) };
    },
    changeDocumentSubscription: async ({ documentId }, ctx) => {
      await command('changeDocumentSubscription');
      const users = following(documentId);
      const user = userOf(ctx);
      const at = users.indexOf(user);
      if (at >= 0) users.splice(at, 1); else users.push(user);
      return { hasError: false, error: null, object: at < 0 };
    },
    mappedDocuments: async ({ documentId }) => {
      await command('mappedDocuments');
      if (!state.mapped[documentId] && taskById(documentId))
        return taskById(documentId).mappedDocuments || [];
      return (state.mapped[documentId] || []).map((m) => record(m, 1)).filter(Boolean);
    },
    createTaskBoardItem: async ({ input }) => {
      const answer = await command('createTaskBoardItem');
      if (answer === 'false') throw new GraphQLError('createTaskBoardItem refused');
      const id = `task-${state.nextTask++}`;
      state.tasks[id] = { documentGuid: id, documentLibraryGuid: input.driveId, documentName: '',
        isTaskBoardItem: true, isFolder: false, documentType: { documentTypeId: Number(input.documentTypeId), name: '' },
        documentLibrary: { siteName: '', documentLibraryGuid: input.driveId, tenantId: input.tenantId } };
      if (input.markup !== undefined && input.markup !== null) state.markup[id] = input.markup;
      state.taskValues = state.taskValues || {};
      state.taskValues[id] = input.customFieldValues;
      return { documentGuid: id };
    },
    deleteTaskBoardItem: async ({ itemId }) => {
      await command('deleteTaskBoardItem');
      if (!state.tasks[itemId]) throw new GraphQLError('no such task');
      state.deleted.push(itemId);
      return true;
    },
    mapDocumentToTaskItem: async ({ input }) => {
      await command('mapDocumentToTaskItem');
      const list = (state.mapped[input.taskItemId] = state.mapped[input.taskItemId] || []);
      if (!list.includes(input.documentIdToMap)) list.push(input.documentIdToMap);
      return true;
    },
    openAiGenerateTextForTask: async ({ taskId }) => {
      await command('openAiGenerateTextForTask');
      const text = (data('aiTexts', {}) || {})[taskId];
      return text === undefined ? null : text;
    },
  };

  return {
    resolvers,
    // Who wrote values of a document last (login and name) and when.
    setLastEdit(documentId, upn, name, at) { state.edits = { ...(state.edits || {}), [documentId]: { upn, name, at } }; },
    lastEdit,
    // The markup that came with written values.
    setMarkup(documentId, markup) { if (markup !== undefined && markup !== null) state.markup[documentId] = markup; },
    taskValues(id) { return (state.taskValues || {})[id] || []; },
    // Whether a task item is this store's (the demo's seeded one).
    hasTask(id) { return !!state.tasks[id]; },
    // Seeds a task item (the demo's).
    seedTask(task, markup, mapped) {
      state.tasks[task.documentGuid] = task;
      if (markup !== undefined && state.markup[task.documentGuid] === undefined) state.markup[task.documentGuid] = markup;
      if (mapped && !state.mapped[task.documentGuid]) state.mapped[task.documentGuid] = mapped;
    },
    reset() { state = emptyState(); },
    snapshot() { return JSON.parse(JSON.stringify(state)); },
    restore(saved) { if (saved) state = { ...emptyState(), ...saved }; },
  };
}

module.exports = { createItemStore };
