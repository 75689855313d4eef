'use strict';
// The AI chat's operations. Scenario keys: "aiDrives" (drive ids enabled for the AI chat),
// "aiIndexing" (drive ids still indexed; a function in demo mode), "aiAnswer" (the answer of
// predictDataAi; null: none). Errors come from the scenario's "fail" with "failOperation".
function createAi({ scenario }) {
  const resolvers = {
    driveAiStatusByDriveIds: ({ driveIds }) => {
      const enabled = scenario().aiDrives || [];
      return { driveIds: driveIds.filter((d) => enabled.includes(d)) };
    },
    driveAiIndexStatusByDriveIds: ({ driveIds }) => {
      const s = scenario();
      const indexing = typeof s.aiIndexing === 'function' ? s.aiIndexing() : (s.aiIndexing || []);
      return { driveIds: driveIds.filter((d) => indexing.includes(d)) };
    },
    predictDataAi: ({ driveId, prompt }) => {
      const s = scenario();
      if (Object.prototype.hasOwnProperty.call(s, 'aiAnswer')) return s.aiAnswer;
      return `Answer to "${prompt}"${driveId ? ' in ' + driveId : ''}`;
    },
  };
  return { resolvers };
}

module.exports = { createAi };
