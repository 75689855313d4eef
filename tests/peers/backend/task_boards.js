'use strict';
// The backend peer's task boards and task items (schema in task_boards.graphql).
//
// Seeds come from the scenario's data: "taskBoards" (boards in the update input's form plus
// "id"), "taskItems" (task documents in the search's form), "rawBoards" (records answered as they
// stand, after the stored ones). Task items are documents of the search (search.js) and take the
// values written by setCustomFieldValue.
// On command, the scenario's "taskOps" object names a root field and how it answers:
//   {"createTaskBoardItem": {"answer": "error", "at": N, "delayMs": M}}
// "at" limits the answer to the N-th call of that field since the scenario was set (from 1).
// "taskBulk": {"board": ID, "count": N, "statuses": [...]} adds N generated tasks to that board.

// `command`: the peer's general "ops" rules (document_types.js), which task items answer to as
// well ("answer": "false" refuses a create). `writeValues(id, input, ctx)`: a new task's values
// are its document's, kept where the values of every document are.
function createTaskBoards({ scenario, data, typeById, GraphQLError, command: generalCommand,
  writeValues = () => {} }) {
  let state = null;
  let counted = null;
  let calls = {};
  let bulk = { key: null, docs: [] };

  function seeded() {
    return {
      boards: JSON.parse(JSON.stringify(data('taskBoards', []))),
      tasks: JSON.parse(JSON.stringify(data('taskItems', []))),
      nextBoard: 100, nextTask: 1,
    };
  }
  // A scenario with other seeds starts the store over.
  let seededFrom;
  const store = () => {
    const seeds = data('taskBoards', undefined);
    if (state === null || (seededFrom !== undefined && seeds !== seededFrom)) state = seeded();
    seededFrom = seeds;
    return state;
  };

  async function command(op) {
    if (generalCommand) {
      const answer = await generalCommand(op);
      if (answer === 'false') throw new GraphQLError(`${op} refused`);
    }
    const s = scenario();
    if (counted !== s) { counted = s; calls = {}; }
    calls[op] = (calls[op] || 0) + 1;
    const rule = ((s.taskOps || {})[op]) || {};
    if (rule.at !== undefined && rule.at !== calls[op]) return;
    if (rule.delayMs) await new Promise((r) => setTimeout(r, rule.delayMs));
    if (rule.answer === 'error') throw new GraphQLError(`${op} refused`);
  }

  const fieldsOf = (type) => (type && type.customFieldDocumentTypes || []).map((p) => p.customField).filter((f) => f);
  const fieldOf = (type, id) => fieldsOf(type).find((f) => Number(f.customFieldId) === Number(id)) || null;

  function boardAnswer(board) {
    const type = typeById(board.documentTypeId);
    return {
      id: board.id, hiddenIds: board.hiddenIds === undefined ? null : board.hiddenIds,
      name: board.name, description: board.description === undefined ? null : board.description,
      statusCustomField: fieldOf(type, board.statusCustomFieldId),
      titleCustomField: fieldOf(type, board.titleCustomFieldId),
      customFields: (board.visibleCustomFields || []).map((v) => ({ taskBoardId: board.id, order: v.order,
        customField: fieldOf(type, v.customFieldId) })),
      documentType: type,
      taskBoardMappedDocumentTypes: (board.mappedDocumentTypeIds || [])
        .map((id) => ({ documentType: typeById(id) })).filter((m) => m.documentType),
    };
  }

  function boardVisible(board, driveIds, tenantIds) {
    const type = typeById(board.documentTypeId);
    if (!type) return false;
    if (type.documentLibraryGuid && driveIds.includes(type.documentLibraryGuid)) return true;
    const tenant = type.tenantId || (type.documentLibrary && type.documentLibrary.tenantId);
    return !!type.isTenantGlobal && (!tenantIds || tenantIds.includes(tenant));
  }

  function bulkTasks() {
    const s = scenario();
    const spec = s.taskBulk;
    if (!spec) return [];
    if (bulk.key === s) return bulk.docs;
    const board = store().boards.find((b) => Number(b.id) === Number(spec.board));
    const type = board && typeById(board.documentTypeId);
    const docs = [];
    if (type) {
      const statuses = spec.statuses || ['Open'];
      for (let i = 0; i < spec.count; i += 1) {
        const values = [[board.titleCustomFieldId, `Task ${i}`], [board.statusCustomFieldId, statuses[i % statuses.length]]];
        docs.push(taskDocument(`bulk-${i}`, type.documentLibraryGuid || spec.driveId || '', type.tenantId, type, values, null));
      }
    }
    bulk = { key: s, docs };
    return docs;
  }

  function taskDocument(id, driveId, tenantId, type, values, markup) {
    const now = new Date().toISOString();
    return {
      documentGuid: id, documentLibraryGuid: driveId, documentName: '', isFolder: false, isTaskBoardItem: true,
      markup, fileCreated: now, fileModified: now, lastModified: now, mappedDocuments: [],
      documentLibrary: { siteName: '', documentLibraryGuid: driveId, tenantId },
      documentType: { documentTypeId: type.documentTypeId, name: type.name, documentLibraryGuid: type.documentLibraryGuid || null,
        isActive: true, documentLibrary: { tenantId } },
      customFieldValues: values.map(([key, value]) => ({ value, customFieldId: Number(key), documentGuid: id,
        customField: fieldOf(type, key) || { customFieldId: Number(key), customFieldName: `field ${key}`, customFieldTypeENumber: 0 } })),
    };
  }

  const findTask = (id) => store().tasks.find((t) => t.documentGuid === id);

  const resolvers = {
    taskBoardsByDriveGuids: async ({ driveIds, tenantIds }) => {
      await command('taskBoardsByDriveGuids');
      return store().boards.filter((b) => boardVisible(b, driveIds, tenantIds)).map(boardAnswer)
        .concat(data('rawBoards', []));
    },
    // No id (or an unknown one) creates a board.
    updateTaskBoard: async ({ input }) => {
      await command('updateTaskBoard');
      if (!typeById(input.documentTypeId)) throw new GraphQLError(`no document type ${input.documentTypeId}`);
      const s = store();
      let board = input.taskBoardId === null || input.taskBoardId === undefined ? null
        : s.boards.find((b) => Number(b.id) === Number(input.taskBoardId));
      if (!board) {
        s.nextBoard += 1;
        board = { id: s.nextBoard };
        s.boards.push(board);
      }
      Object.assign(board, { ...input, id: board.id });
      delete board.taskBoardId;
      return boardAnswer(board);
    },
    deleteTaskBoard: async ({ taskBoardId }) => {
      await command('deleteTaskBoard');
      const s = store();
      const at = s.boards.findIndex((b) => Number(b.id) === Number(taskBoardId));
      if (at < 0) throw new GraphQLError(`no task board ${taskBoardId}`);
      s.boards.splice(at, 1);
      return true;
    },
    createTaskBoardItem: async ({ input }, ctx) => {
      await command('createTaskBoardItem');
      // A type the peer does not hold still makes a task (its record names the type's id).
      const type = typeById(input.documentTypeId) ||
        { documentTypeId: Number(input.documentTypeId), name: '', customFieldDocumentTypes: [] };
      if (input.filename !== '') throw new GraphQLError('a task item has no file');
      const s = store();
      const id = `task-${s.nextTask}`;
      s.nextTask += 1;
      const values = input.customFieldValues.map((p) => [p.key, p.value]);
      const task = taskDocument(id, input.driveId, input.tenantId, type, values, input.markup === undefined ? null : input.markup);
      s.tasks.push(task);
      const given = input.customFieldValues.filter((p) => p.value !== '');
      if (given.length) writeValues(id, given, ctx);
      return task;
    },
    deleteTaskBoardItem: async ({ itemId }) => {
      await command('deleteTaskBoardItem');
      const s = store();
      const at = s.tasks.findIndex((t) => t.documentGuid === itemId);
      if (at < 0) throw new GraphQLError(`no task item ${itemId}`);
      s.tasks.splice(at, 1);
      return true;
    },
    mapDocumentToTaskItem: async ({ input }) => {
      await command('mapDocumentToTaskItem');
      const task = findTask(input.taskItemId);
      if (!task) throw new GraphQLError(`no task item ${input.taskItemId}`);
      task.mappedDocuments = (task.mappedDocuments || []).filter((d) => d.documentGuid !== input.documentIdToMap);
      task.mappedDocuments.push({ documentGuid: input.documentIdToMap, documentName: input.documentName,
        documentLibraryGuid: input.driveId, isTaskBoardItem: false,
        documentLibrary: { siteName: '', documentLibraryGuid: input.driveId, tenantId: input.tenantId } });
      return true;
    },
    openAiGenerateTextForTask: async ({ taskId }) => {
      await command('openAiGenerateTextForTask');
      const task = findTask(taskId);
      if (!task) throw new GraphQLError(`no task item ${taskId}`);
      const values = (task.customFieldValues || []).map((v) => v.value).filter((v) => v);
      return JSON.stringify([{ insert: `Summary: ${values.join(', ')}\n` }]);
    },
  };

  return {
    resolvers,
    // One task item, or undefined.
    task: (id) => findTask(id),
    // A document attached to a task item (the record the attachment made), or undefined.
    attached(id) {
      for (const task of store().tasks) {
        const hit = (task.mappedDocuments || []).find((d) => d.documentGuid === id);
        if (hit) return hit;
      }
      return undefined;
    },
    // The task items, for the search.
    documents: () => store().tasks.concat(bulkTasks()),
    // Values written to a document: a task item takes them too.
    applyValues(documentGuid, input, markup) {
      const task = findTask(documentGuid);
      if (!task) return;
      if (markup !== undefined && markup !== null) task.markup = markup;
      const type = typeById(task.documentType.documentTypeId);
      for (const { key, value } of input) {
        const entry = task.customFieldValues.find((v) => Number(v.customFieldId) === Number(key));
        if (entry) entry.value = value;
        else task.customFieldValues.push({ value, customFieldId: Number(key), documentGuid,
          customField: fieldOf(type, key) || { customFieldId: Number(key), customFieldName: `field ${key}` } });
      }
    },
    boards: () => store().boards,
    reset() { state = null; counted = null; calls = {}; bulk = { key: null, docs: [] }; },
    snapshot() { return state; },
    restore(saved) { if (saved) { state = saved; seededFrom = data('taskBoards', undefined); } },
  };
}

module.exports = { createTaskBoards };
